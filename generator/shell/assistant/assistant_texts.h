#pragma once
// Texts of the first-use assistant that the user guide quotes word for word.

namespace nv::assistant {

// The second line of the box that refuses an IPv6 destination (an IPv6
// address, or a name that has IPv6 addresses only) in step 3/3; the first
// line is the usual "The IP address '...' can't be used to make a connection.".
inline constexpr const char* kIPv6DestinationRefused =
    "Getting Started takes IPv4 addresses only. For two PCs over IPv6, set up the connections by hand as the "
    "chapter \"IPv6\" of the user guide says.";

}  // namespace nv::assistant
