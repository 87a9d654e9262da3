/*
 * Formats trace lines into a fixed 256-byte buffer, optionally echoes them to stderr, and writes
 * them with CR LF to an optional debug file. The level mask g_GeneratorDebugLevel picks which
 * lines pass, whether they get a time prefix, and whether they reach the file. OpenDebugFile and
 * CloseDebugFile set the descriptor that WriteTrace reads, all under g_FileLock. A failed write
 * closes the file, so later lines skip it until it is opened again.
 */
#include "platform/log/trace.h"

#include "platform/text/user_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/time.h>
#include <unistd.h>

std::atomic<int32_t> g_GeneratorDebugLevel{1};

namespace {

constexpr std::size_t kLineSize = 256;

std::mutex g_FileLock;  // the file step only; formatting takes no lock
// -1 means no file; it is only read or changed under g_FileLock.
int g_GeneratorDebugFile = -1;
std::atomic<bool> g_EchoToDebugger{false};

void DebuggerOutput(const char* text) {
    std::fputs(text, stderr);
}

int LocalTimePrefix(char* buf, std::size_t size) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm lt{};
    localtime_r(&tv.tv_sec, &lt);
    // For 09:05:07 and 42 ms this gives "09:05:07-042:", 13 bytes, which becomes the write
    // position of the text.
    return std::snprintf(buf, size, "%2.2d:%2.2d:%2.2d-%3.3d:", lt.tm_hour, lt.tm_min, lt.tm_sec,
                         static_cast<int>(tv.tv_usec / 1000));
}

}  // namespace

void WriteTrace(int32_t mask, const char* format, ...) {
    int32_t level = g_GeneratorDebugLevel.load(std::memory_order_relaxed);
    // A negative mask always passes; for example mask 0x2 against level 1 returns here.
    if ((mask & level) == 0 && mask >= 0) return;

    char line[kLineSize];
    std::size_t pos = 0;
    if ((level & TRACE_TIME_PREFIX) || mask < 0) pos = static_cast<std::size_t>(LocalTimePrefix(line, sizeof line));

    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line + pos, sizeof line - pos, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs, not what fit. With a 13-byte prefix and
    // 300 bytes of text, pos becomes 313, and the clamp below cuts it to 253.
    if (n < 0) n = 0;
    pos += static_cast<std::size_t>(n);
    // Keep room for CR LF and the terminator; a longer line is cut.
    if (pos > kLineSize - 3) pos = kLineSize - 3;
    line[pos] = '\0';

    if (g_EchoToDebugger.load(std::memory_order_relaxed)) {
        DebuggerOutput(line);
        DebuggerOutput("\n");
    }

    // The level is read again, so the file bit is taken at its current value for the file step.
    level = g_GeneratorDebugLevel.load(std::memory_order_relaxed);
    if (!(level & TRACE_TO_FILE)) return;
    std::lock_guard<std::mutex> lock(g_FileLock);
    if (g_GeneratorDebugFile < 0) return;
    // CR and LF replace the terminator at 253 and 254 at most, which stays inside the buffer; the
    // echo above used the terminated form.
    line[pos] = '\r';
    line[pos + 1] = '\n';
    std::size_t len = pos + 2;
    ssize_t w = ::write(g_GeneratorDebugFile, line, len);
    // The descriptor is set to -1 so that later lines skip the file instead of failing again; the
    // failure is echoed only this once.
    if (w != static_cast<ssize_t>(len)) {
        DebuggerOutput("NetVo:Write trace failed\n");
        ::close(g_GeneratorDebugFile);
        g_GeneratorDebugFile = -1;
    }
}

void LogLastError(const char* what) {
    // errno is read first, before any call below could change it.
    unsigned code = static_cast<unsigned>(errno);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s failed: GetLastError returned %u\n", what, code);
    WriteTrace(TRACE_ERROR, "%s", buf);
}

bool OpenDebugFile(const std::string& path, int* error) {
    if (error) *error = 0;
    std::lock_guard<std::mutex> lock(g_FileLock);
    // Any open file is closed first, so a call with the file bit clear leaves no file open.
    if (g_GeneratorDebugFile >= 0) {
        ::close(g_GeneratorDebugFile);
        g_GeneratorDebugFile = -1;
    }
    if (!(g_GeneratorDebugLevel.load(std::memory_order_relaxed) & TRACE_TO_FILE)) return false;
    // A name in the settings may lead to a FIFO or a device: it never holds
    // the program's start.
    const nv::OpenedFile file = nv::OpenUserFile(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (!file.ok()) {
        if (error) *error = file.error;
        return false;
    }
    const int fd = file.fd;
    time_t now = time(nullptr);
    tm lt{};
    localtime_r(&now, &lt);
    char header[96];
    // tm counts months from 0 and years from 1900, hence the +1 and +1900.
    int n = std::snprintf(header, sizeof header, "--- Starting session %2.2d-%2.2d-%4.4d at %2.2d:%2.2d:%2.2d---\r\n",
                          lt.tm_mday, lt.tm_mon + 1, lt.tm_year + 1900, lt.tm_hour, lt.tm_min, lt.tm_sec);
    // A failed header write is not an open failure: the next line's write
    // meets the same fault and reports it once.
    if (n > 0) {
        [[maybe_unused]] ssize_t written = ::write(fd, header, static_cast<std::size_t>(n));
    }
    g_GeneratorDebugFile = fd;
    return true;
}

void CloseDebugFile() {
    std::lock_guard<std::mutex> lock(g_FileLock);
    if (g_GeneratorDebugFile >= 0) ::close(g_GeneratorDebugFile);
    g_GeneratorDebugFile = -1;
}

void SetTraceEchoToDebugger(bool on) { g_EchoToDebugger.store(on, std::memory_order_relaxed); }
