#pragma once
// Findings of the window layout check that stay, each with its reason. An
// entry matches a finding line when the line starts with its picture name
// and contains its control and its problem.
#include <array>

namespace nvlayout {

struct Allowed {
    const char* picture;  // the photographed state ("CMainFrame-exec-stacked")
    const char* control;  // object name as the report writes it
    const char* problem;  // part of the problem text
    const char* why;
};

inline constexpr std::array<Allowed, 0> kAllowed{{}};

}  // namespace nvlayout
