/*
 * Turns timestamped result lines into the CR LF text of a results file and of the results list,
 * and writes a file by replacing it whole. Broken and Millis split a millisecond time into
 * calendar fields and the leftover milliseconds. AppendBlock writes a part's heading, a column
 * line and one tab-separated line per result, and FormatResultsFile puts the sender block before
 * the receiver block. WriteFileReplacing fills a temporary file beside the target and renames it
 * over that file, so a failed write leaves the old file as it was.
 */
#include "tool/execution/results_file.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv {

namespace {

std::tm Broken(int64_t timeMs, bool local) {
    // Integer division drops the milliseconds, which Millis gives back: 1700000000123 ms gives
    // second 1700000000 and 123 ms.
    const std::time_t t = static_cast<std::time_t>(timeMs / 1000);
    std::tm tm{};
    if (local)
        localtime_r(&t, &tm);
    else
        gmtime_r(&t, &tm);
    return tm;
}

int Millis(int64_t timeMs) { return static_cast<int>(timeMs % 1000); }

void AppendBlock(std::string& out, const char* head, const std::vector<ResultLine>& lines, bool local) {
    out += head;
    out += local ? "Local Date\\Time\tResults\r\n" : "UTC Date\\Time\tResults\r\n";
    for (const ResultLine& l : lines) {
        const std::tm tm = Broken(l.TimeMs, local);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%2.2d/%2.2d/%4.4d %2.2d:%2.2d:%2.2d.%2.2d", tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, Millis(l.TimeMs));
        out += buf;
        out += '\t';
        out += l.Text;
        out += "\r\n";
    }
}

}  // namespace

std::string ListTimeText(int64_t timeMs, bool useLocalTime) {
    const std::tm tm = Broken(timeMs, useLocalTime);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d.%03d %s", tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, Millis(timeMs),
                  useLocalTime ? "(LOC)" : "(UTC)");
    return buf;
}

std::string FormatResultsFile(const std::vector<ResultLine>* sender, const std::vector<ResultLine>* receiver,
                              bool useLocalTime) {
    std::string out;
    if (sender != nullptr && !sender->empty()) {
        AppendBlock(out, "-- Sender Part Execution Results\r\n\r\n", *sender, useLocalTime);
        // The sender block always ends with this empty line pair, whether or not a receiver block
        // follows.
        out += "\r\n\r\n";
    }
    if (receiver != nullptr && !receiver->empty())
        AppendBlock(out, "-- Receiver Part Execution Results\r\n\r\n", *receiver, useLocalTime);
    return out;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes, int* error) {
    int failure = 0;
    // Only the first error is kept, and a zero errno becomes EIO so that a failure can never read
    // as success.
    auto fail = [&failure](int e) {
        if (failure == 0) failure = e != 0 ? e : EIO;
    };
    std::string tmp = path + ".XXXXXX";
    // mkostemp replaces XXXXXX with a unique suffix in the target's folder, so the later rename
    // stays within one file system.
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno != 0 ? errno : EIO;
        return false;
    }
    std::size_t done = 0;
    while (failure == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as ENOSPC; without that, the loop could repeat forever.
        if (n <= 0)
            fail(n < 0 ? errno : ENOSPC);
        else
            done += static_cast<std::size_t>(n);
    }
    // mkostemp creates the file with mode 0600; this gives the results file 0644.
    if (failure == 0 && ::fchmod(fd, 0644) != 0) fail(errno);
    // Close runs even after a failure so the descriptor is always released, and its own error
    // counts too.
    if (::close(fd) != 0) fail(errno);
    if (failure == 0 && std::rename(tmp.c_str(), path.c_str()) != 0) fail(errno);
    // After a successful rename the temporary name no longer exists, so it is removed only on
    // failure.
    if (failure != 0) ::unlink(tmp.c_str());
    if (error) *error = failure;
    return failure == 0;
}

}  // namespace nv
