#pragma once
// The faces everything the programs draw is set in: the windows, the graphs
// and the user guide. Both come with fonts-liberation, which the build's
// set-up installs; a face named here, and never the system's default face
// for a kind ("sans", "monospace"), keeps windows, pictures and the guide's
// pages the same on every machine, whatever other fonts it has.
namespace nv {

inline constexpr const char* kHouseSansFace = "Liberation Sans";
inline constexpr const char* kHouseMonoFace = "Liberation Mono";

}  // namespace nv
