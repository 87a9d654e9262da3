#pragma once
// The process table of both programs: listing the running processes,
// picking those of an image-name prefix, and ending one of them.
#include <cstdint>

struct ProcessEntry {
    uint32_t ProcessId;
    uint32_t WindowHandle;  // never filled by the listing
    char ImageName[260];    // file name and extension, no folder
};

constexpr int kProcessTableSize = 500;
extern ProcessEntry g_ProcessTable[kProcessTableSize];

// Clears the 500 identifiers, then TaskList.
int FindProcessesByName(uint32_t (&ids)[kProcessTableSize], const char* prefix);
// Lists the processes and writes the identifiers of those whose image name
// begins with prefix (letter case ignored) into ids; returns their count, or
// the listing's failure value (below 1).
int TaskList(uint32_t (&ids)[kProcessTableSize], const char* prefix);

// 0 ended; -2 it cannot be ended (another user, another executable, or the
// signal was refused); -1 not found in a fresh listing; another negative
// value: the listing failed. Only processes of this user that run exactly
// this program's executable (or expectedExe) are ever ended.
int KillProcessById(uint32_t pid);
int KillProcessById(uint32_t pid, const char* expectedExe);
int KillProcess(uint32_t pid);

constexpr int32_t S_OK_RESULT = 0;
constexpr int32_t S_FALSE_RESULT = 1;
constexpr int32_t E_FAIL_RESULT = static_cast<int32_t>(0x80004005u);
// S_OK with *elevated = 1 when the process runs with root rights, S_FALSE
// with *elevated = 0 otherwise. elevated may be null.
int32_t IsProcessElevated(int* elevated);
