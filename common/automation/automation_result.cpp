/*
 * Maps a command result code to a status character and a one-line message. The kRows table holds,
 * for each known code, its status ('1' with the Warning texts, '2' with the Error texts), its text
 * and, for texts that list connections, which marks pick the listed ones. BuildCommandResultText
 * makes the message in one of three ways: the supplied load error as the whole text, a head
 * formatted with the subject, or a fixed head with optional connection numbers, a tail and
 * per-connection reasons. It then writes status and message into the CommandResult. A code not in
 * the table leaves the result untouched, and StatusOfResult gives '0' for it.
 */
#include "common/automation/automation_result.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/text/fixed_text.h"

namespace nv {
namespace {

// One table entry. listMark above 0 lists the connections whose sender mark equals it; 0 lists
// those whose receiver mark is non-zero.
struct Row {
    int32_t value;
    char status;
    const char* head;  // whole text (a %d stands for the subject), or the head of a list
    const char* tail;  // non-null for list texts
    int listMark;      // sender mark listed (0: receiver marks)
};

// The two context-error rows have no text, because their message is the load error the caller
// passes in. RES_CNX_SELECTED_ALREADY_STOPPED has no tail, because its ending depends on how many
// connections are listed.
constexpr Row kRows[] = {
    {RES_IPV4_ADDRESS_NOT_FOUND, '2', "Error: The Local IPv4 address you specified was not found", nullptr,
     0},
    {RES_IPV6_ADDRESS_NOT_FOUND, '2', "Error: The Local IPv6 address you specified was not found", nullptr,
     0},
    {RES_SENDER_CONTEXT_ERROR, '2', nullptr, nullptr, 0},
    {RES_RECEIVER_CONTEXT_ERROR, '2', nullptr, nullptr, 0},
    {RES_SENDER_EXPORT_LOCKED, '2',
     "Error: can't set the export statistics parameters for the Sender part (at least one connection is "
     "running).",
     nullptr, 0},
    {RES_RECEIVER_EXPORT_LOCKED, '2',
     "Error: can't set the export statistics parameters for the Receiver part (the Receiver is running).",
     nullptr, 0},
    {RES_EXPORT_ALREADY_ON, '1', "Warning: The statistics export is already activated.", nullptr, 0},
    {RES_SENDER_EXPORT_ALREADY_OFF, '1', "Warning: The export process for statistics is already stopped.",
     nullptr, 0},
    {RES_RECEIVER_EXPORT_ALREADY_OFF, '1', "Warning: The export process for statistics is already stopped.",
     nullptr, 0},
    {RES_SENDER_STATS_FILE_ERROR, '2', "Error: can't create/open the Sender statistics file.", nullptr, 0},
    {RES_RECEIVER_STATS_FILE_ERROR, '2', "Error: can't create/open the Receiver statistics file.", nullptr,
     0},
    {RES_SENDER_STATS_FILE_FULL, '2',
     "Error: the maximal size of the Sender statistics file has been reached.", nullptr, 0},
    {RES_RECEIVER_STATS_FILE_FULL, '2',
     "Error: the maximal size of the Receiver statistics file has been reached.", nullptr, 0},
    {RES_SENDER_INVALID_ADDRESS, '1', "Warning: Connection(s)", ": invalid IP Address", 1},
    {RES_RECEIVER_RUNNING, '2', "Error: Can't execute this command. The Receiver part is still running",
     nullptr, 0},
    {RES_RECEIVER_ALREADY_RUNNING, '1',
     "Warning: Can't execute this command. The Receiver part is still running", nullptr, 0},
    {RES_RECEIVER_INVALID_ADDRESS, '1', "Warning: Connection(s)", ": invalid IP Address", 0},
    {RES_RECEIVER_NOT_STARTED, '1', "Warning: Connection(s)",
     ": not started. For more information, please see the Receiver Tab of The NetvolleyV2 Zentrel software.",
     0},
    {RES_NO_CNX_LAUNCHED, '2', "Error: no connection can be launched.", nullptr, 0},
    {RES_CNX_ALREADY_STOPPED, '1', "Warning: Connections are already stopped", nullptr, 0},
    {RES_CNX_CANNOT_START, '1', "Warning: Connection", ": can't be started.", 2},
    {RES_CNX_NO_RESOURCE, '2', "Error: Connection", ": no resource available to start the connection.", 2},
    {RES_CNX_RUNNING_NO_LOAD, '2', "Error: can't load the context file (at least one connection is running).",
     nullptr, 0},
    {RES_CNX_ALREADY_ACTIVE, '1', "Warning on the connection(s)", ": (connection(s) already active).", 3},
    {RES_CNX_SELECTED_ALREADY_STOPPED, '1', "Warning: Connection(s)", nullptr, 1},
    {RES_RECEIVER_ALREADY_STOPPED, '1', "Warning: The receiver is already stopped.", nullptr, 0},
    {RES_RECEIVER_RUNNING_NO_EXPORT_OFF, '2',
     "Error: Receiver must be stopped to disable the statistics export.", nullptr, 0},
    {RES_CNX_RUNNING_NO_EXPORT_OFF, '2',
     "Error: All connections must be stopped to disable the statistics export.", nullptr, 0},
    {RES_VOLUME_HELD, '1', "Warning: Connection(s)",
     ": volume held to 99,999,999 packets, the largest count a connection sends.", 4},
    {RES_UNKNOWN_COMMAND, '2',
     "Error: unknown command code %d (the commands of the Sender and Receiver parts are coded 0 to 31).",
     nullptr, 0},
    {RES_SENDER_STATS_MAX_SIZE_INVALID, '2',
     "Error: the maximal size of the Sender statistics file must be 1 to 999 (MB); the command gives %d.",
     nullptr, 0},
    {RES_RECEIVER_STATS_MAX_SIZE_INVALID, '2',
     "Error: the maximal size of the Receiver statistics file must be 1 to 999 (MB); the command gives %d.",
     nullptr, 0},
};

// These codes' heads hold a %d, which is filled with the subject.
bool NamesSubject(int32_t value) {
    return value == RES_UNKNOWN_COMMAND || value == RES_SENDER_STATS_MAX_SIZE_INVALID ||
           value == RES_RECEIVER_STATS_MAX_SIZE_INVALID;
}

const Row* Find(int32_t value) {
    for (const Row& r : kRows)
        if (r.value == value) return &r;
    return nullptr;
}

// After the list, " #01: why." for each listed connection that has a reason
// (listMark 0: the receiver's listed connections).
void AppendReasons(std::string& text, int listMark, const ResultMarks& marks) {
    const bool sender = listMark != 0;
    const auto reasons = sender ? marks.senderReasons : marks.receiverReasons;
    // Only the shorter of marks and reasons is walked, so connections past the end of the reasons
    // get no reason.
    const std::size_t n = std::min(sender ? marks.sender.size() : marks.receiver.size(), reasons.size());
    for (std::size_t i = 0; i < n; ++i) {
        const bool listed = sender ? marks.sender[i] == listMark : marks.receiver[i] != 0;
        if (!listed || reasons[i].empty()) continue;
        // A period closes the list or the previous reason before each new entry. "...can't be
        // started." is left alone, but "#03: busy" gains "." before " #05: ...".
        if (text.back() != '.') text += '.';
        char item[16];
        // Connections are numbered from 1 in two digits: index 2 gives " #03: ".
        std::snprintf(item, sizeof item, " #%02d: ", static_cast<int>(i) + 1);
        text += item;
        text += reasons[i];
    }
}

}  // namespace

char StatusOfResult(int32_t value) {
    const Row* r = Find(value);
    return r ? r->status : '0';
}

void BuildCommandResultText(CommandResult& result, int32_t value, const ResultMarks& marks,
                            std::string_view loadError, int32_t subject) {
    const Row* r = Find(value);
    if (!r) return;
    std::string text;
    if (value == RES_SENDER_CONTEXT_ERROR || value == RES_RECEIVER_CONTEXT_ERROR) {
        text = loadError;
    } else if (NamesSubject(value)) {
        char line[160];
        // snprintf limits the result to the 160-byte line, and the subject is substituted for the
        // head's %d.
        std::snprintf(line, sizeof line, r->head, static_cast<int>(subject));
        text = line;
    } else {
        text = r->head;
        if ((value == RES_SENDER_STATS_FILE_ERROR || value == RES_RECEIVER_STATS_FILE_ERROR) && !loadError.empty())
            text += " " + std::string(loadError);  // one line: a results file keeps a line per answer
        const bool list = r->tail || value == RES_CNX_SELECTED_ALREADY_STOPPED;
        if (list) {
            int listed = 0;
            char item[8];
            // A connection beyond the end of the mark vector counts as not listed.
            for (int i = 0; i < kCommandConnectionCount; ++i) {
                bool on = r->listMark ? (static_cast<std::size_t>(i) < marks.sender.size() &&
                                         marks.sender[static_cast<std::size_t>(i)] == r->listMark)
                                      : (static_cast<std::size_t>(i) < marks.receiver.size() &&
                                         marks.receiver[static_cast<std::size_t>(i)] != 0);
                if (!on) continue;
                std::snprintf(item, sizeof item, " #%02d", i + 1);
                text += item;
                ++listed;
            }
            // One listed connection gives "Warning: Connection(s) #04 is already stopped"; two or
            // more take "are".
            if (value == RES_CNX_SELECTED_ALREADY_STOPPED)
                text += listed == 1 ? " is already stopped" : " are already stopped";
            else
                text += r->tail;
            // The refused and failed connections say why.
            if (r->listMark == 0 || r->listMark == 1 || r->listMark == 2) AppendReasons(text, r->listMark, marks);
        }
    }
    // The status is a one-character string.
    result.Status[0] = r->status;
    result.Status[1] = '\0';
    // The whole field is cleared first, so a shorter message leaves no bytes of an earlier one
    // behind.
    std::memset(result.Message, 0, sizeof result.Message);
    CopyToField(result.Message, text);
}

}  // namespace nv
