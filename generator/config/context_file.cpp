#include "generator/config/context_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/log/report_event.h"
#include "platform/log/trace.h"
#include "platform/text/user_file.h"
#include "platform/text/cp1252.h"
#include "generator/resources/string_table.h"
#include "generator/config/context_convert.h"
#include "generator/config/context_texts.h"
#include "generator/config/context_validate.h"

namespace {

nv::ContextHost g_NoHost;
std::atomic<nv::ContextHost*> g_Host{nullptr};

std::mutex g_PathLock;
std::string g_ContextPath;

struct Layout {
    std::size_t size;
    uint32_t version;
    bool (*convert)(ContextRecord&, const uint8_t*);
};

// Every accepted file size with the version words that belong to it.
constexpr Layout kLayouts[] = {
    {nv::kContextRecordSize, nv::kContextVersion, nullptr},
    {nv::kContextRecordSize, nv::kContextVersion26, nullptr},
    {nv::kContextSize2012, nv::kContextVersion2012, ConvertContextV2012},
    {nv::kContextSize21, nv::kContextVersion21, ConvertContextV210},
    {nv::kContextSize22, nv::kContextVersion22, ConvertContextV22},
    {nv::kContextSize23, nv::kContextVersion23, ConvertContextV23},
    {nv::kContextSize24, nv::kContextVersion24, ConvertContextV24},
};

std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
    const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string s(n > 0 ? std::size_t(n) : 0, '\0');
    std::snprintf(s.data(), s.size() + 1, format, a.c_str(), b.c_str());
    return s;
}

// A byte count with thousands separators ("60,328").
std::string Grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// String 155, then the file, its size and the sizes that are read.
std::string SizeRefusal(const std::string& name, std::size_t size) {
    std::vector<std::size_t> sizes;
    for (const Layout& l : kLayouts)
        if (std::find(sizes.begin(), sizes.end(), l.size) == sizes.end()) sizes.push_back(l.size);
    std::sort(sizes.begin(), sizes.end());
    std::string known;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        known += (i == 0 ? "" : i + 1 == sizes.size() ? " or " : ", ") + Grouped(sizes[i]);
    const std::string held = size > nv::kContextFileMax
                                 ? "more than " + Grouped(nv::kContextFileMax) + " bytes"
                                 : Grouped(size) + (size == 1 ? " byte" : " bytes");
    return std::string(LoadStringText(IDS_INVALID_CONTEXT_SIZE)) + " The file [" + name + "] holds " + held +
           "; Netvolley V2 reads context files of " + known + " bytes.";
}

// A message that names the file, in two forms: the box and the part's
// pending text take Windows-1252 like every text of the windows, the trace
// and the event log keep the file system's (UTF-8) name.
struct LoadText {
    std::string shown;
    std::string logged;
};

// The message of text(name) in both forms.
template <class F>
LoadText NamingFile(const std::string& fileSystemName, F&& text) {
    return {text(nv::Utf8ToCp1252(fileSystemName)), text(fileSystemName)};
}

// Where the text of a failed load goes, by the interactive flag. A load of
// one part is the automation's LOAD CONTEXT: its caller gets the text in its
// answer, in scenario mode or not, and no box waits for a click.
void ReportFailure(nv::ContextLoadError kind, const LoadText& text, bool interactive, bool partial,
                   bool senderPart) {
    nv::ContextHost& host = nv::CurrentContextHost();
    if (interactive && partial) {
        WriteTrace(TRACE_ERROR, "%s", text.logged.c_str());
        host.SetPendingLoadError(senderPart, text.shown);
        return;
    }
    if (interactive) {
        if (!host.ScenarioRunning()) {
            host.ShowError(text.shown);
            if (kind == nv::ContextLoadError::Size) MyReportEvent(text.logged.c_str());
        }
        return;
    }
    if (kind != nv::ContextLoadError::Size) WriteTrace(TRACE_ERROR, "%s", text.logged.c_str());
    MyReportEvent(text.logged.c_str());
}

// Tells once what a load that succeeded replaced.
void ReportReplacements(const LoadText& text, bool interactive) {
    if (text.logged.empty()) return;
    nv::ContextHost& host = nv::CurrentContextHost();
    if (interactive && !host.ScenarioRunning()) {
        host.ShowWarning(text.shown);
        return;
    }
    WriteTrace(TRACE_ERROR, "%s", text.logged.c_str());
    MyReportEvent(text.logged.c_str());
}

}  // namespace

namespace nv {

void SetContextHost(ContextHost* host) {
    g_Host.store(host);
}

ContextHost& CurrentContextHost() {
    ContextHost* h = g_Host.load();
    return h ? *h : g_NoHost;
}

std::string ContextPath() {
    std::lock_guard lock(g_PathLock);
    return g_ContextPath;
}

void SetContextPath(const std::string& path) {
    std::lock_guard lock(g_PathLock);
    g_ContextPath = path;
}

ContextLoadError ParseContextBytes(const uint8_t* data, std::size_t size, ContextRecord& out,
                                   std::vector<ContextFix>* fixes) {
    bool knownSize = false;
    for (const Layout& l : kLayouts) knownSize = knownSize || l.size == size;
    if (!knownSize || size > kContextFileMax) return ContextLoadError::Size;
    uint32_t version;
    std::memcpy(&version, data, 4);
    for (const Layout& l : kLayouts) {
        if (l.size != size || l.version != version) continue;
        if (l.convert)
            l.convert(out, data);
        else
            std::memcpy(&out, data, sizeof out);
        ValidateContext(out, fixes);
        return ContextLoadError::None;
    }
    return ContextLoadError::Version;
}

bool LoadContextBytes(const uint8_t* data, std::size_t size, const std::string& path, bool interactive,
                      bool partial, bool senderPart) {
    ContextHost& host = CurrentContextHost();
    host.SetBusy(true);
    auto work = std::make_unique<ContextRecord>();
    std::vector<ContextFix> fixes;
    const ContextLoadError err = ParseContextBytes(data, size, *work, &fixes);
    if (err != ContextLoadError::None) {
        const LoadText text = NamingFile(path, [err, size](const std::string& name) {
            return err == ContextLoadError::Size ? SizeRefusal(name, size)
                                                 : Format(LoadStringText(IDS_NOT_A_CONTEXT), name);
        });
        ReportFailure(err, text, interactive, partial, senderPart);
        // A partial load leaves the current file name alone, so that a later
        // Save cannot write a mixed record over another file.
        if (!partial) SetContextPath("");
        host.UpdateWindowTitle();
        host.SetBusy(false);
        host.UpdateMainButtons();
        host.RestartFileReceiver();
        return false;
    }

    if (!partial) SetContextPath(path);
    host.CloseExportFiles();
    if (!partial) {
        std::memcpy(&g_Context, work.get(), sizeof g_Context);
        host.ResetSenderRuntime();
        host.ResetReceiverRuntime();
    } else if (senderPart) {
        std::memcpy(g_Context.SenderCnx, work->SenderCnx, sizeof g_Context.SenderCnx);
        host.ResetSenderRuntime();
        std::memcpy(&g_Context.SenderExport, &work->SenderExport, sizeof g_Context.SenderExport);
    } else {
        std::memcpy(g_Context.ReceiverCnx, work->ReceiverCnx, sizeof g_Context.ReceiverCnx);
        host.ResetReceiverRuntime();
        std::memcpy(&g_Context.ReceiverExport, &work->ReceiverExport, sizeof g_Context.ReceiverExport);
    }
    host.UpdateWindowTitle();

    host.SetAutoCompleteEnabled(false);
    // The starter flag belongs to the sender part: a receiver load leaves it.
    if (!partial || senderPart) g_CnxThreadRunning = 0;
    host.ReloadPages(!partial || senderPart, !partial || !senderPart);
    host.SetAutoCompleteEnabled(g_Context.AutoCompleteEnabled != 0);

    MarkContextSaved();
    host.AddToRecentFileList(path);
    host.SetBusy(false);
    host.UpdateMainButtons();
    host.RestartFileReceiver();
    ReportReplacements(NamingFile(path,
                                  [&](const std::string& name) {
                                      return ReplacementNotice(fixes, name, partial, senderPart);
                                  }),
                       interactive);
    return true;
}

bool WriteContextFile(const std::string& path, const ContextRecord& rec, std::string* error) {
    auto fail = [&](int err) {
        if (error) *error = nv::FileReason(err);
        return false;
    };
    if (const int refused = nv::UserFileNameError(path); refused != 0) return fail(refused);
    // A symbolic link stays a link: the file it names gets the new record.
    std::string target = path;
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    if (!ec) target = real.string();
    // The new file keeps the permissions of the one it replaces; a new file
    // gets the usual ones (0666 less the umask).
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return fail(nv::UserFileNameError(target));
    static std::atomic<unsigned> counter{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        tmp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) return fail(errno);
    }
    const auto* p = reinterpret_cast<const uint8_t*>(&rec);
    std::size_t left = sizeof rec;
    int err = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        p += n;
        left -= std::size_t(n);
    }
    if (!err && exists && ::fchmod(fd, st.st_mode & 07777) != 0) err = errno;
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        return fail(err);
    }
    return true;
}

bool SaveContext(const std::string& path, std::string* error) {
    if (!WriteContextFile(path, g_Context, error)) return false;
    MarkContextSaved();
    return true;
}

bool HasUnsavedChanges() {
    return std::memcmp(&g_Context, &g_SavedContext, sizeof g_Context) != 0;
}

void MarkContextSaved() {
    std::memcpy(&g_SavedContext, &g_Context, sizeof g_Context);
}

}  // namespace nv

namespace {

// Reads a context file: 0, or the errno value (or refusal) of why not. Only
// a plain file is read: the open never waits (a FIFO without a writer would
// block it).
int ReadRegularFile(const std::string& name, std::vector<uint8_t>& buffer) {
    const nv::OpenedFile file = nv::OpenUserFile(name, O_RDONLY);
    if (!file.ok()) return file.error;
    const int fd = file.fd;
    int err = 0;
    // One byte more than accepted tells an over-long file from a full buffer.
    buffer.resize(nv::kContextFileMax + 1);
    std::size_t n = 0;
    while (n < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + n, buffer.size() - n);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) err = errno ? errno : EIO;
        if (got <= 0) break;
        n += static_cast<std::size_t>(got);
    }
    ::close(fd);
    buffer.resize(n);
    return err;
}

}  // namespace

void LoadContextFile(const char* path, bool interactive, bool partial, bool senderPart) {
    const std::string name = path ? path : "";
    std::vector<uint8_t> buffer;
    int err = ReadRegularFile(name, buffer);
    if (err) {
        nv::ContextHost& host = nv::CurrentContextHost();
        host.SetBusy(true);
        const std::string reason = nv::FileReason(err);
        const LoadText text = NamingFile(name, [&reason](const std::string& shownName) {
            return Format(LoadStringText(IDS_CANNOT_READ_FILE), shownName, reason.c_str());
        });
        ReportFailure(nv::ContextLoadError::Read, text, interactive, partial, senderPart);
        if (!partial) nv::SetContextPath("");
        host.UpdateWindowTitle();
        host.SetBusy(false);
        host.UpdateMainButtons();
        host.RestartFileReceiver();
        return;
    }
    nv::LoadContextBytes(buffer.data(), buffer.size(), name, interactive, partial, senderPart);
}
