/*
 * Runs one download on its own thread. Download::Run creates the part file, opens and tunes a TCP
 * socket, connects, sends the request, feeds each receive to AnswerAndDataReader and writes the
 * bytes it hands out, sends the acknowledge, then renames the part file over the destination. A
 * step that fails reports and cleans up itself and returns false, so the && chain in Run stops at
 * it. End runs last on every path: it closes the socket, removes the part file unless g_bFtSuccess
 * is set, and calls TransferEnded. The dialog sees progress, cursor and Stop changes only through
 * TransferView.
 */
#include "generator/download/file_transfer_thread.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "generator/config/context_record.h"
#include "generator/download/ft_protocol.h"
#include "generator/download/ft_reports.h"
#include "generator/download/part_files.h"
#include "generator/engine/address.h"
#include "generator/resources/string_table.h"
#include "platform/log/trace.h"
#include "platform/net/progress_wait.h"
#include "platform/net/buffer_size.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/text/file_name.h"
#include "platform/text/fixed_text.h"
#include "platform/text/user_file.h"
#include "platform/ui/file_failure.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

char g_FtLocalFileName[260] = {};
char g_FtRemoteFileName[260] = {};
// Initial port; the dialog stores the user's port here before a download starts.
int32_t g_FtPort = 2500;

namespace nv::ft {
namespace {

// How long to wait for the connected socket to become writable: 5000 / 3 = 1666 ms, by integer
// division.
constexpr int kRightToSendMs = FT_TIMEOUT / 3;
// Pause in ms between sending the acknowledge and committing the file and closing the socket.
constexpr int kAfterAckMs = 200;
// The connect waits for the system's answer, but never longer than this.
constexpr int kConnectLimitMs = 3 * FT_TIMEOUT;

// True after a Stop or after any failure; also passed to PollWhileProgressing as its stop test.
bool Aborted() { return g_bFtAbort.load() != 0; }

// A stringId of 0 sets the flag with no box, as for the socket-setup failures that are only
// traced.
void Abort(int stringId = 0) {
    g_bFtAbort.store(1);
    if (stringId) ShowFtError(stringId);
}

// A write into the destination failed: the message names the file and the
// system's reason.
void AbortWriting(const std::string& path, int error) {
    WriteTrace(TRACE_ERROR, "NetVo:File transfer Write error %d", error);
    g_bFtAbort.store(1);
    nv::ShowMessage(nv::WithFileAndReason(nv::FromCp1252(LoadStringText(IDS_FT_WRITE_ERROR)), path, error),
                    nv::MessageIcon::Error);
}

// Reads the Umask line of /proc/self/status, an octal field such as 0022. Reading it there leaves
// the process mask untouched, whereas umask() can only be read by setting it. Falls back to 022
// when the file or the line is missing.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

// The file the download is written to: a temporary file in the destination's
// folder, renamed over the destination at the end; or, for a destination that
// exists and is no regular file (a device), the destination itself.
struct Destination {
    std::string path;  // file-system name of the destination
    std::string temp;  // the temporary file, empty when writing in place
    int fd = -1;
    // errno of the last failure, or the refusal code from UserFileNameError; ENOSPC when write
    // returned 0.
    int error = 0;

    bool Create() {
        path = nv::FileSystemName(nv::FieldText(g_FtLocalFileName));
        // A blank name, a folder, a FIFO or a device is refused with its
        // reason: no name may hold the download (a FIFO without a reader
        // would wait for ever).
        if (const int refused = nv::UserFileNameError(path); refused != 0) return Fail(refused);
        struct stat st {};
        const bool exists = ::stat(path.c_str(), &st) == 0;
        // An existing destination this user cannot write is refused with the access errno before
        // any part file is made.
        if (exists && ::access(path.c_str(), W_OK) != 0) return Fail(errno);
        std::filesystem::path p(path);
        // A bare name such as out.bin has no parent, so the part file goes in ".". Keeping it in
        // the destination's own folder keeps the final rename on one file system.
        std::string folder = p.has_parent_path() ? p.parent_path().string() : std::string(".");
        int e = 0;
        // On success temp holds the part file's name; on failure e holds the errno.
        fd = CreatePartFile(folder, &temp, &e);
        if (fd < 0) return Fail(e);
        ::fchmod(fd, 0666 & ~CurrentUmask());
        return true;
    }
    bool Fail(int e) {
        error = e;
        return false;
    }
    // Loops over partial writes and retries EINTR. A zero-byte write is recorded as ENOSPC, so
    // error is never 0 on failure.
    bool Write(const uint8_t* data, std::size_t n) {
        while (n > 0) {
            ssize_t w = ::write(fd, data, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error = w < 0 ? errno : ENOSPC;
                return false;
            }
            data += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }
    // Puts the finished file in place of the destination.
    bool Commit() {
        // An empty temp means the file is already in place, so there is nothing to rename.
        if (temp.empty()) return true;
        // The fsync comes first so the destination is replaced only by data that reached the disk.
        // On failure temp stays set, so a later Close(true) discards the part file.
        if (::fsync(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
            error = errno;
            return false;
        }
        // Only the journal note is dropped; the file now lives under the destination's name.
        ForgetPartFile(temp);
        temp.clear();
        return true;
    }
    // Closes the file; discard removes a part file that was not put in place.
    // Called as soon as a failure is known, before it is told, and again at
    // the end (then nothing is left to do).
    void Close(bool discard) {
        // Can be called repeatedly: a second call finds fd at -1 and temp empty, and does nothing.
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (discard && !temp.empty()) DiscardPartFile(temp);
        temp.clear();
    }
};

// One download's state. connected_ is true only when ConnectWithTimeout returned 0. percent_
// starts at -1 so the first progress, even 0, is always sent.
class Download {
public:
    explicit Download(TransferView* view) : view_(view) {}
    void Run();

private:
    bool OpenSocket();
    bool Connect();
    bool WaitRightToSend();
    bool SendRequest();
    bool Receive();
    bool TakeBytes(const uint8_t* data, std::size_t n);
    bool SendAcknowledge();
    void End();
    void Fail(int stringId);
    void FailSend(int err);
    void FailClosed();
    int Wait(short events, int timeoutMs);

    TransferView* view_;
    Destination dest_;
    int sock_ = nv::kInvalidSocket;
    bool connected_ = false;
    AnswerAndDataReader reader_;
    int percent_ = -1;
};

// A failure: the part file goes at once, before the box tells it (the box
// waits for its OK), then the download stops.
void Download::Fail(int stringId) {
    dest_.Close(true);
    Abort(stringId);
}
// Same order for socket errors: ReportSendError sets the flag and chooses the box from err.
void Download::FailSend(int err) {
    dest_.Close(true);
    ReportSendError(err);
}
void Download::FailClosed() {
    dest_.Close(true);
    ReportConnectionClosed();
}

// Returns the revents bits when the socket is ready and 0 on time-out. Otherwise it returns
// PollOne's negative result, which WaitRightToSend reads as -errno.
int Download::Wait(short events, int timeoutMs) {
    short revents = 0;
    int rc = nv::PollOne(sock_, events, timeoutMs, &revents);
    return rc > 0 ? revents : rc;
}

void Download::Run() {
    WriteTrace(TRACE_DETAIL, "Starting File send thread");
    // Reset here so that End judges only this run.
    g_bFtSuccess.store(0);
    // A refused or uncreatable destination gets its own box. End still runs so the dialog is told;
    // no socket exists yet.
    if (!dest_.Create()) {
        char text[600];
        std::snprintf(text, sizeof text, LoadStringText(IDS_FT_CANT_CREATE_DESTINATION), g_FtLocalFileName,
                      nv::FileReason(dest_.error).c_str());
        nv::ShowMessage(nv::FromCp1252(text), nv::MessageIcon::Error);
        End();
        return;
    }
    WriteTrace(TRACE_DETAIL, "NetVo:FT Destination file '%s' has been opened", g_FtLocalFileName);
    // Each step runs only if the previous one returned true.
    if (OpenSocket() && Connect() && WaitRightToSend() && SendRequest() && Receive() && SendAcknowledge()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kAfterAckMs));
        // If the commit fails, the part file is discarded and a write error is shown. g_bFtSuccess
        // stays 0, so End shows no success box.
        if (dest_.Commit()) {
            g_bFtSuccess.store(1);
        } else {
            dest_.Close(true);
            AbortWriting(dest_.path, dest_.error);
        }
    }
    End();
}

bool Download::OpenSocket() {
    // The same flag chooses the address family in Connect, so the socket and the resolved address
    // agree.
    const bool ipv6 = g_Context.FileTransferHostIsIPv6 == 1;
    int err = 0;
    sock_ = nv::OpenSocket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP, &err);
    if (sock_ == nv::kInvalidSocket) {
        WriteTrace(TRACE_ERROR, "NetVo:FT Can't create TCP soket cause %d", err);
        Abort();
        return false;
    }
    WriteTrace(TRACE_DETAIL, "NetVo:FT TCP Socket %d created", sock_);
    // The settings dialog may rewrite these words while the thread reads them.
    int sndbuf = static_cast<int>(std::atomic_ref<uint32_t>(g_Context.SendBufferSize).load(std::memory_order_relaxed));
    int rcvbuf = static_cast<int>(std::atomic_ref<uint32_t>(g_Context.ReceiveBufferSize).load(std::memory_order_relaxed));
    // The first option that fails stops the rest and aborts the download, with a trace and no box.
    if ((err = nv::ApplyBufferSize(sock_, SO_SNDBUF, sndbuf, nullptr)) != 0) {
        WriteTrace(TRACE_ERROR, "NetVo:FT setsockopt SO_SNDBUF for value %d failed (%d)", sndbuf, err);
    } else if ((err = nv::ApplyBufferSize(sock_, SO_RCVBUF, rcvbuf, nullptr)) != 0) {
        WriteTrace(TRACE_ERROR, "NetVo:FT setsockopt SO_RCVBUF for value %d failed (%d)", rcvbuf, err);
    } else if ((err = nv::SetIntOption(sock_, SOL_SOCKET, SO_KEEPALIVE, 1)) != 0) {
        WriteTrace(TRACE_ERROR, "NetVo:FT SO_KEEPALIVE returns error %d on socket %d", err, sock_);
    } else {
        return true;
    }
    Abort();
    return false;
}

bool Download::Connect() {
    // Stop is disabled and the wait cursor shown during the name lookup and the connect.
    view_->SetWaitCursor(true);
    view_->SetStopActive(false);
    const bool ipv6 = g_Context.FileTransferHostIsIPv6 == 1;
    // The copy is one byte longer than the field and zero-filled, so it ends with a NUL even when
    // the field is full.
    char host[sizeof g_Context.FileTransferHost + 1] = {};
    std::memcpy(host, g_Context.FileTransferHost, sizeof g_Context.FileTransferHost);
    ResolvedAddress to;
    bool found = ResolveAddress(host, static_cast<unsigned>(g_FtPort), 1, &to, nullptr, ipv6 ? 1 : 0);
    int err = 0;
    if (found) {
        if (ipv6) {
            sockaddr_in6 any{};
            any.sin6_family = AF_INET6;
            any.sin6_addr = in6addr_any;
            if (::bind(sock_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
                WriteTrace(TRACE_ERROR, "NetVo:Can't bind IPv6 TCP socket cause %d", nv::LastSocketError());
                view_->SetWaitCursor(false);
                Abort();
                return false;
            }
        }
        // This works for both families because sin_port and sin6_port lie at the same offset.
        reinterpret_cast<sockaddr_in&>(to.addr).sin_port = htons(static_cast<uint16_t>(g_FtPort));
        // Waits at most kConnectLimitMs, which is 3 × 5000 = 15000 ms.
        err = nv::ConnectWithTimeout(sock_, reinterpret_cast<sockaddr*>(&to.addr), to.addrlen, kConnectLimitMs);
        connected_ = err == 0;
    }
    if (ipv6) {
        WriteTrace(TRACE_DETAIL, "NetVo:FT Sending connect TCP on socket %d to %s port %d", sock_,
                   IPv6ToText(reinterpret_cast<sockaddr_in6&>(to.addr).sin6_addr).c_str(), g_FtPort);
    } else {
        uint32_t a = ntohl(reinterpret_cast<sockaddr_in&>(to.addr).sin_addr.s_addr);
        WriteTrace(TRACE_DETAIL, "NetVo:FT Sending connect TCP on socket %d to %d.%d.%d.%d port %d", sock_,
                   static_cast<int>(a >> 24), static_cast<int>((a >> 16) & 0xFF), static_cast<int>((a >> 8) & 0xFF),
                   static_cast<int>(a & 0xFF), g_FtPort);
    }
    view_->SetStopActive(true);
    view_->SetWaitCursor(false);
    // Only a host that resolved but did not connect fails here.
    if (found && !connected_) {
        Fail(IDS_FT_REMOTE_UNREACHABLE);
        WriteTrace(TRACE_ERROR, "NetVo:FT Can't connect TCP socket %d cause %d ", sock_, err);
        return false;
    }
    // An unknown name makes no connection: the request's send reports it.
    return true;
}

bool Download::WaitRightToSend() {
    if (!connected_) {
        WriteTrace(TRACE_ERROR, "NetVo:FT Can't get right to send in %d ms : assuming send possible",
                   kRightToSendMs);
        return true;
    }
    // POLLRDHUP reports a peer that has already shut down its sending side.
    int ev = Wait(POLLOUT | POLLRDHUP, kRightToSendMs);
    // A time-out is not a failure; the send that follows has its own 5000 ms bound.
    if (ev == 0) {
        WriteTrace(TRACE_ERROR, "NetVo:FT Can't get right to send in %d ms : assuming send possible",
                   kRightToSendMs);
        return true;
    }
    if (ev < 0) {
        WriteTrace(TRACE_ERROR, "NetVo:FT Error %d while waiting right to send ", nv::WsaFromErrno(-ev));
        Fail(IDS_FT_INTERNAL_ERROR);
        return false;
    }
    // A hang-up or error before anything was sent means the remote closed the connection.
    if (ev & (POLLHUP | POLLRDHUP | POLLERR)) {
        Fail(IDS_FT_REMOTE_CLOSED);
        return false;
    }
    return true;
}

bool Download::SendRequest() {
    // Catches a Stop pressed during the connect.
    if (Aborted()) return false;
    WriteTrace(TRACE_DETAIL, "NetVo:FT Request the remote file size");
    auto request = EncodeRequest(nv::FieldText(g_FtRemoteFileName));
    // Without a connection, WSAENOTCONN goes to FailSend, and ShowSendErrorBox then shows the
    // connection-closed text.
    int err = connected_ ? nv::SendAll(sock_, request.data(), request.size(), FT_TIMEOUT) : nv::WSAENOTCONN;
    if (err == nv::WSAETIMEDOUT) {
        WriteTrace(TRACE_ERROR, "NetVo:FT timeout");
        Fail(IDS_FT_INACTIVITY_TIMEOUT);
        return false;
    }
    if (err) {
        FailSend(err);
        return false;
    }
    return true;
}

bool Download::Receive() {
    WriteTrace(TRACE_DETAIL, "NetVo:FT Waiting answer from the remote");
    // One receive takes at most FT_BLOCK_SIZE (8192) bytes. The loop ends once the reader has
    // handed out the announced size; for a size of 0 that is right after the answer.
    std::vector<uint8_t> buf(FT_BLOCK_SIZE);
    while (!reader_.complete()) {
        if (Aborted()) return false;
        // Bounded by the connection's progress: data that came out of order
        // (a loss being repaired behind a long queue) counts as well, so only
        // a server that sends nothing for FT_TIMEOUT ends the transfer.
        const nv::ProgressWait w = nv::PollWhileProgressing(sock_, POLLIN, FT_TIMEOUT, Aborted);
        if (w.end == nv::WaitEnd::Stopped) return false;
        if (w.end == nv::WaitEnd::TimedOut) {
            Fail(IDS_FT_INACTIVITY_TIMEOUT);
            return false;
        }
        if (w.end == nv::WaitEnd::Failed) {
            FailSend(w.error);
            return false;
        }
        const int ev = w.revents;
        WriteTrace(TRACE_EVENT, reader_.answerTaken() ? "NetVo:File transfer (1) Event x%x res %d"
                                                      : "NetVo:File transfer Event x%x res %d",
                   ev, 0);
        ssize_t n = ::recv(sock_, buf.data(), buf.size(), 0);
        if (n == 0) {
            FailClosed();
            return false;
        }
        if (n < 0) {
            // EAGAIN and EINTR go back to polling without failing.
            if (errno == EAGAIN || errno == EINTR) continue;
            FailSend(nv::LastSocketError());
            return false;
        }
        if (!TakeBytes(buf.data(), static_cast<std::size_t>(n))) return false;
    }
    // A Stop that arrives during the last write still counts as a failure.
    return !Aborted();
}

bool Download::TakeBytes(const uint8_t* data, std::size_t n) {
    // Read before OnReceive, which sets answerTaken on the answer's receive; StartProgress
    // therefore fires once.
    const bool first = !reader_.answerTaken();
    auto step = reader_.OnReceive(data, n);
    using Status = AnswerAndDataReader::Status;
    switch (step.status) {
        case Status::ShortAnswer:
            // n here is the whole receive, which held fewer than 8 bytes.
            WriteTrace(TRACE_ERROR, "NetVo:File transfer read size %d / %d", static_cast<int>(n),
                       static_cast<int>(kAnswerSize));
            Fail(IDS_FT_PROTOCOL_ERROR);
            return false;
        case Status::WrongCommand:
            WriteTrace(TRACE_ERROR, "NetVo:File transfer command code %d unknown", reader_.answer().command);
            Fail(IDS_FT_PROTOCOL_ERROR);
            return false;
        case Status::RemoteRefused:
            WriteTrace(TRACE_ERROR, "NetVo:File transfer res code %d", reader_.answer().result);
            Fail(IDS_FT_REMOTE_FILE_UNKNOWN);
            return false;
        case Status::NeedMore:
        case Status::Complete: break;
    }
    if (first) view_->StartProgress();
    if (step.length && !dest_.Write(step.data, step.length)) {
        dest_.Close(true);
        AbortWriting(dest_.path, dest_.error);
        return false;
    }
    // Bytes past the announced size are only traced; they are never written.
    if (step.surplus)
        WriteTrace(TRACE_ERROR, "NetVo:File transfer %d bytes past the announced size ignored",
                   static_cast<int>(step.surplus));
    if (Aborted()) return false;
    // For example, 4096 of 8192 bytes gives 50; SetProgress is called only when the value changes.
    int percent = ProgressPercent(reader_.received(), reader_.size());
    if (percent != percent_) {
        percent_ = percent;
        view_->SetProgress(percent);  // at most 101 updates, whatever the size
    }
    WriteTrace(TRACE_DETAIL, "NetVo:File transfer rec %d %% %d / %d", percent, static_cast<int>(reader_.received()),
               static_cast<int>(reader_.size()));
    return true;
}

bool Download::SendAcknowledge() {
    WriteTrace(TRACE_DETAIL, "NetVo:FT sending the acknowledge to the remote");
    // A single byte with the value 3; the file counts as received only once it has been sent.
    const uint8_t ack = FT_ACK_POSITIVE;
    int err = nv::SendAll(sock_, &ack, 1, FT_TIMEOUT);
    if (err == nv::WSAETIMEDOUT) {
        Fail(IDS_FT_INACTIVITY_TIMEOUT);
        return false;
    }
    if (err) {
        FailSend(err);
        return false;
    }
    return true;
}

void Download::End() {
    if (sock_ != nv::kInvalidSocket) {
        WriteTrace(TRACE_DETAIL, "NetVo:FT disconnecting socket %d", sock_);
        // The shutdown error is traced only for a connected socket, since shutdown on an
        // unconnected socket fails with ENOTCONN.
        if (::shutdown(sock_, SHUT_RDWR) != 0 && connected_)
            WriteTrace(TRACE_ERROR, "NetVo:FT shutdown error %d on sock %d", nv::LastSocketError(), sock_);
        WriteTrace(TRACE_DETAIL, "NetVo:FT socket %d has been closed", sock_);
        nv::CloseSocket(sock_);
        sock_ = nv::kInvalidSocket;
    }
    const bool success = g_bFtSuccess.load() != 0;
    // On success the part file has already been renamed, so temp is empty and nothing is removed.
    dest_.Close(!success);
    WriteTrace(TRACE_DETAIL, "Ending thread File Transfer");
    if (success) nv::ShowMessage(nv::FromCp1252(LoadStringText(IDS_FT_SUCCESS)), nv::MessageIcon::None);
    view_->TransferEnded(success);
}

}  // namespace

// The thread's whole body; the Download and its part file live on this thread's stack.
void FileTransferThread(TransferView* view) {
    Download d(view);
    d.Run();
}

}  // namespace nv::ft
