#pragma once
// The trace routine that every part of both programs reports through.
#include <atomic>
#include <cstdint>
#include <string>

// Line classes of the level mask.
constexpr int32_t TRACE_ERROR = 0x1;        // errors and main events
constexpr int32_t TRACE_EVENT = 0x2;        // events
constexpr int32_t TRACE_SOCKOPT = 0x10;     // socket options, network-event errors
constexpr int32_t TRACE_TIMING = 0x20;      // echo send timing
constexpr int32_t TRACE_REGULATOR = 0x80;   // throughput regulator computations
constexpr int32_t TRACE_PACKET = 0x200;     // per-packet and per-loop detail
constexpr int32_t TRACE_DETAIL = 0x1000;    // detailed steps
// Switches of the level.
constexpr int32_t TRACE_TIME_PREFIX = 0x100;
constexpr int32_t TRACE_TO_FILE = 0x10000;

// The level mask ("DebugLevel"); 1 until the settings are loaded.
extern std::atomic<int32_t> g_GeneratorDebugLevel;

// Writes one printf-style line when mask shares a bit with the level (or is
// negative). At most 256 bytes a line, prefix and CR LF included.
void WriteTrace(int32_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Traces "<what> failed: GetLastError returned <errno>" at mask 0x1.
void LogLastError(const char* what);

// Opens (appends to) the debug file when the level has bit 0x10000 and writes
// the session header. Returns whether the file is open. error (when given):
// why a file the level asks for could not be opened (an errno value or a
// refusal of platform/text/user_file.h), else 0.
bool OpenDebugFile(const std::string& path, int* error = nullptr);
// Closes the debug file (tests; the program leaves it to the process end).
void CloseDebugFile();

// Build flavour: the automation tool also sends each line to the debugger
// output (stderr here).
void SetTraceEchoToDebugger(bool on);
