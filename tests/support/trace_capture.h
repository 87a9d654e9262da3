#pragma once
// Test helper: the trace lines written while a capture lives.
#include <string>

#include "platform/log/trace.h"
#include "tests/support/temp_env.h"

namespace nvtest {

class TraceCapture {
public:
    explicit TraceCapture(int32_t level) : old_(g_GeneratorDebugLevel.load()) {
        g_GeneratorDebugLevel = level | TRACE_TO_FILE;
        OpenDebugFile((dir_ / "trace.log").string());
    }
    ~TraceCapture() {
        CloseDebugFile();
        g_GeneratorDebugLevel = old_;
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    // Everything after the session head line.
    std::string Lines() {
        std::string text = ReadFileBytes(dir_ / "trace.log");
        std::size_t head = text.find("---\r\n");
        return head == std::string::npos ? text : text.substr(head + 5);
    }

private:
    TempDir dir_;
    int32_t old_;
};

}  // namespace nvtest
