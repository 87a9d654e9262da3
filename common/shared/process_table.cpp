/*
 * Refills the shared g_ProcessTable from the platform listing while holding one mutex, then
 * answers prefix searches and end requests from that copy. TaskList and KillProcessById each
 * refill the table before they read it, so each call works from a listing made during that call.
 * The table keeps at most kProcessTableSize entries, and any further processes are dropped.
 */
#include "common/shared/process_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include "platform/log/trace.h"
#include "platform/process/process_list.h"
#include "platform/text/fixed_text.h"

ProcessEntry g_ProcessTable[kProcessTableSize];

namespace {

// Guards g_ProcessTable: every refill and every read of it happens while this is held.
std::mutex g_TableLock;

// Refills g_ProcessTable; the number of entries, or -1 when /proc is unreadable.
int FillProcessTable() {
    std::vector<nv::ProcessInfo> list;
    int n = nv::ListProcesses(list);
    if (n < 0) return -1;
    int count = 0;
    for (const nv::ProcessInfo& p : list) {
        // At 500 entries the rest of the listing is dropped, so count never goes past the table or
        // the callers' ids arrays.
        if (count == kProcessTableSize) break;
        ProcessEntry& e = g_ProcessTable[count++];
        e.ProcessId = p.pid;
        e.WindowHandle = 0;
        nv::CopyToField(e.ImageName, p.imageName);
    }
    return count;
}

void TracePlatform() {
    utsname u{};
    int major = 0, minor = 0;
    if (::uname(&u) == 0) std::sscanf(u.release, "%d.%d", &major, &minor);
    WriteTrace(TRACE_EVENT, "NVV2 : TaskList platform %d Major %d minor %d '%s'", 2, major, minor, u.sysname);
}

}  // namespace

int TaskList(uint32_t (&ids)[kProcessTableSize], const char* prefix) {
    std::lock_guard<std::mutex> guard(g_TableLock);
    TracePlatform();
    int n = FillProcessTable();
    if (n < 1) {
        WriteTrace(TRACE_EVENT, "NVV2 : TaskList failed errno %d", n);
        return n;
    }
    std::size_t len = std::strlen(prefix);
    int found = 0;
    for (int i = 0; i < n; ++i) {
        std::string_view name = nv::FieldText(g_ProcessTable[i].ImageName);
        WriteTrace(TRACE_EVENT, "NVV2 : %2.2d comparing '%.*s' / '%s'", i, static_cast<int>(name.size()), name.data(),
                   prefix);
        // This is a case-insensitive prefix test: with prefix "nv", a name "NVV2.exe" matches. A
        // name shorter than the prefix is skipped before strncasecmp runs. found cannot exceed n,
        // so ids gets at most 500 entries.
        if (name.size() >= len && strncasecmp(name.data(), prefix, len) == 0) ids[found++] = g_ProcessTable[i].ProcessId;
    }
    WriteTrace(TRACE_EVENT, "NVV2 : TaskList found  %d / %d", found, n);
    return found;
}

int FindProcessesByName(uint32_t (&ids)[kProcessTableSize], const char* prefix) {
    std::memset(ids, 0, sizeof ids);
    return TaskList(ids, prefix);
}

int KillProcessById(uint32_t pid, const char* expectedExe) {
    {
        std::lock_guard<std::mutex> guard(g_TableLock);
        int n = FillProcessTable();
        if (n < 0) return n;
        bool listed = false;
        // pid must appear in a fresh listing; if it does not, -1 is returned and no end is
        // attempted.
        for (int i = 0; i < n && !listed; ++i) listed = g_ProcessTable[i].ProcessId == pid;
        if (!listed) return -1;
    }
    // The lock is released before the process is ended, so ending it does not hold up other
    // listings. A null expectedExe is passed as an empty string.
    switch (nv::EndProcess(pid, expectedExe ? expectedExe : "")) {
        case nv::EndResult::Ended: return 0;
        case nv::EndResult::NotFound: return -1;
        default: return -2;
    }
}

// The one-argument form limits the end to processes that run this program's own executable path.
int KillProcessById(uint32_t pid) { return KillProcessById(pid, nv::OwnExecutablePath().c_str()); }

int KillProcess(uint32_t pid) { return KillProcessById(pid); }

int32_t IsProcessElevated(int* elevated) {
    int value = ::geteuid() == 0 ? 1 : 0;
    if (elevated) *elevated = value;
    return value ? S_OK_RESULT : S_FALSE_RESULT;
}
