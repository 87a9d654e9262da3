#pragma once
// Findings of the window layout check that stay, each with its reason. An
// entry matches a finding when the picture's name starts with its picture
// and the finding's line contains its control and its problem.
#include <array>

namespace nvlayout {

struct Allowed {
    const char* picture;  // the photographed state, or the start of its name
    const char* control;  // object name as the report writes it
    const char* problem;  // part of the problem text
    const char* why;
};

inline constexpr std::array<Allowed, 2> kAllowed{{
    {"CAutoReceiverStats-", "IDC_AR_SEPARATOR_LIST", "group IDC_AR_",
     "the striped list behind the port, address and protocol columns spans the Listening To and Coming From groups on "
     "purpose: its own column line is the border between them"},
    {"CNetvolleyDlg-scenario-mode-", "IDC_AR_SEPARATOR_LIST", "group IDC_AR_",
     "the same receiver statistics page inside the main dialog"},
}};

}  // namespace nvlayout
