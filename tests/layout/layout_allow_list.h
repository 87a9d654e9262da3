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

inline constexpr std::array<Allowed, 4> kAllowed{{
    {"CAutoReceiverStats-", "IDC_AR_SEPARATOR_LIST", "group IDC_AR_",
     "the striped list behind the port, address and protocol columns spans the Listening To and Coming From groups on "
     "purpose: its own column line is the border between them"},
    {"CNetvolleyDlg-scenario-mode-", "IDC_AR_SEPARATOR_LIST", "group IDC_AR_",
     "the same receiver statistics page inside the main dialog"},
    {"StartConnection-two-pcs", "IDC_GS3_START_TEXT", "overlaps IDC_GS3_PORT_NOTE",
     "the assistant puts this line at the fixed pixel position 140, 430 for two PCs; the note above keeps its "
     "template box, whose one line of text ends above the moved line"},
    {"Guide-Gen-Assistant-Sending", "IDC_GS3_START_TEXT", "overlaps IDC_GS3_PORT_NOTE",
     "the same two-PC step of the assistant, as the user guide shows it"},
}};

}  // namespace nvlayout
