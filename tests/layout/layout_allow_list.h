#pragma once
// Findings of the window layout check that stay, each with its reason. An
// entry matches a finding when the picture's name starts with its picture
// and the finding names exactly its control and its problem (a group by its
// whole name and number, never by the start of it).
#include <array>

namespace nvlayout {

struct Allowed {
    const char* picture;  // the photographed state, or the start of its name
    const char* control;  // object name as the report writes it, exactly
    const char* problem;  // the problem as the report writes it, without "by <n> px"
    const char* why;
};

inline constexpr std::array<Allowed, 4> kAllowed{{
    {"CAutoReceiverStats-", "IDC_AR_SEPARATOR_LIST (1979)", "overlaps group IDC_AR_LISTEN_GROUP (1994)",
     "the striped list behind the port, address and protocol fields draws the rows of both the Listening To and "
     "the Coming From group: it is one list so that each row's stripe runs unbroken from its port to its protocol"},
    {"CAutoReceiverStats-", "IDC_AR_SEPARATOR_LIST (1979)",
     "crosses or touches the frame of group IDC_AR_FROM_GROUP (1995)",
     "the same striped list: it runs on into the Coming From group, and its line after the port column lies "
     "along that group's left line"},
    {"CNetvolleyDlg-scenario-mode-", "IDC_AR_SEPARATOR_LIST (1979)", "overlaps group IDC_AR_LISTEN_GROUP (1994)",
     "the same receiver statistics page inside the main dialog"},
    {"CNetvolleyDlg-scenario-mode-", "IDC_AR_SEPARATOR_LIST (1979)",
     "crosses or touches the frame of group IDC_AR_FROM_GROUP (1995)",
     "the same receiver statistics page inside the main dialog"},
}};

}  // namespace nvlayout
