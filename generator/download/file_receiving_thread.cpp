/*
 * Runs the file-serving listener on its own thread. Start launches Run, which waits for the
 * program's startup, checks the configured port, opens an IPv4 and, when available, an IPv6
 * listening socket, and loops in ListenLoop until told to stop. Each accepted connection is served
 * to its end on the same thread: wait until the socket can send, read one GetFileSize request,
 * open the file in the context files folder, send the answer and the file in blocks, then wait for
 * the downloader's one-byte acknowledgement. Progress goes to the registered ServingProgress
 * window. g_FileReceiverState moves between FR_LISTENING, FR_SERVING and FR_IDLE, and
 * g_bFileReceiverOpening stays 1 from Start until opening is decided or the thread ends.
 */
#include "generator/download/file_receiving_thread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#include "generator/config/context_record.h"
#include "generator/config/setting_value_rules.h"
#include "generator/download/ft_protocol.h"
#include "generator/download/ft_reports.h"
#include "generator/download/served_file.h"
#include "generator/download/serving_progress.h"
#include "generator/engine/address.h"
#include "generator/engine/interfaces.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "platform/log/trace.h"
#include "platform/net/progress_wait.h"
#include "platform/net/buffer_size.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

using namespace nv::ft;

namespace {

// ListenLoop's poll bound: the stop flags are checked after every wait of at most this long.
constexpr int kListenWaitMs = 500;
// How long the connection is kept after a positive acknowledgement so that the downloader can
// close first.
constexpr int kAfterAckMs = 2000;
// How often WaitStartupFinished checks startup and the stop flags again.
constexpr int kStartupPollMs = 100;

// poll() of one socket: >0 the events seen, 0 time-out, <0 failure.
int WaitSocket(int fd, short events, int timeoutMs) {
    short revents = 0;
    int rc = nv::PollOne(fd, events, timeoutMs, &revents);
    // A positive poll with no revents returns the events asked for, so a result above zero always
    // carries a non-zero mask; a time-out gives 0.
    return rc > 0 ? (revents ? revents : events) : rc;
}

void ShowListenerText(const QString& text, bool topmost, bool unattended) {
    nv::MessageRequest r;
    r.title = nv::ProgramTitle();
    r.text = text;
    r.icon = nv::MessageIcon::Error;
    r.topmost = topmost;
    // A start with options shows no box: the text goes to the event log
    // and the trace, as the other problems of such a start do.
    if (unattended)
        nv::UnattendedMessageSink().Show(r);
    else
        nv::Messages().Show(r);
}

void ShowListenerError(int id, bool topmost, bool unattended = false) {
    // The string table text is converted from CP-1252 before it is shown.
    ShowListenerText(nv::FromCp1252(LoadStringText(id)), topmost, unattended);
}

// A port below the first one an ordinary user may use: the box says so, and
// what to do, instead of an internal error.
void ShowPrivilegedPort(uint32_t port, bool unattended) {
    const std::string text = "The port number defined for the \"File Downloading\" function (" +
                             std::to_string(port) + ") cannot be used. " +
                             nv::PrivilegedPortAdvice(static_cast<int>(port)) +
                             " Please, click on \"File Downloading\" in the menu to change this port number.";
    ShowListenerText(QString::fromStdString(text), true, unattended);
}

std::string PeerText(const sockaddr_storage& peer) {
    // Any family other than AF_INET6 is read as IPv4.
    if (peer.ss_family == AF_INET6) return IPv6ToText(reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr);
    return IPv4ToText(reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr);
}

}  // namespace

// Set by Start before the thread exists, so callers see the opening at once; cleared by Run, or by
// Start when the thread cannot be created.
std::atomic<uint8_t> g_bFileReceiverOpening{0};

struct FileReceivingThread::Listener {
    int fd = nv::kInvalidSocket;
    // Closes the listening socket when the Listener leaves Run's scope, on every return path.
    ~Listener() { nv::CloseSocket(fd); }
};

bool FileReceivingThread::Start() {
    // join waits for the previous thread, so two listeners never run at once; a thread still
    // running would make Start wait until it ends.
    if (thread_.joinable()) thread_.join();  // the old thread has ended (state FR_IDLE)
    // Reset before the new thread can read it, otherwise an earlier Stop would end the new thread
    // at once.
    quit_.store(false);
    g_bFileReceiverOpening.store(1);
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // std::thread throws system_error when no thread can be created; the flag is cleared so
        // nobody waits for a listener that never comes.
        g_bFileReceiverOpening.store(0);
        return false;
    }
    return true;
}

void FileReceivingThread::Stop() {
    quit_.store(true);
    // Blocks until Run has returned, which includes its EndServing call and the reset to FR_IDLE.
    if (thread_.joinable()) thread_.join();
}

void FileReceivingThread::Run() {
    WriteTrace(TRACE_SOCKOPT, "Starting File receiving thread");
    g_FileReceiverState.store(FR_LISTENING);
    bool ipv6 = IsIPv6Available();
    if (WaitStartupFinished()) {
        port_ = g_Context.FileTransferPort;
        Listener v4, v6;
        // A refused port skips opening; whatever happens, the listeners are closed by their
        // destructors.
        const bool open = PortUsable(port_) && OpenListeners(v4, v6, ipv6, port_);
        // Cleared as soon as opening is decided, before the long ListenLoop.
        g_bFileReceiverOpening.store(0);
        if (open) ListenLoop(v4, v6);
    }
    // Cleared again for the path where startup was abandoned and nothing was opened.
    g_bFileReceiverOpening.store(0);
    // Hides the progress window whatever ended the thread.
    WithServingProgress([](ServingProgress& p) { p.EndServing(); });
    g_FileReceiverState.store(FR_IDLE);
    WriteTrace(TRACE_SOCKOPT, "Ending receiver thread File Transfer");
}

// A port no socket can have (a context can hold 0 or 70000) is refused:
// cut to 16 bits it would be some other port, and 0 one the system picks.
bool FileReceivingThread::PortUsable(uint32_t port) {
    if (nv::FileTransferPortUsable(port)) return true;
    WriteTrace(TRACE_ERROR, "NetVo:IN FT port %u out of range (1 to 65535): not listening", port);
    // The last argument routes the text to the unattended sink instead of a box.
    ShowListenerText(QString::fromStdString(nv::UnusableFileTransferPortText(port)), true, NobodyWatches());
    return false;
}

bool FileReceivingThread::OpenListeners(Listener& v4, Listener& v6, bool ipv6, uint32_t port) {
    for (int family : {AF_INET, AF_INET6}) {
        // Without IPv6 only the IPv4 listener is opened, and v6.fd stays invalid; ListenLoop
        // checks for that.
        if (family == AF_INET6 && !ipv6) break;
        Listener& l = family == AF_INET ? v4 : v6;
        int err = 0;
        l.fd = nv::OpenSocket(family, SOCK_STREAM, IPPROTO_TCP, &err);
        if (l.fd == nv::kInvalidSocket) {
            WriteTrace(TRACE_ERROR, "NetVo:IN FT Can't create TCP soket cause %d", err);
            return false;
        }
        // The settings dialog may rewrite these words while the thread reads them.
        int sndbuf = static_cast<int>(std::atomic_ref<uint32_t>(g_Context.SendBufferSize).load(std::memory_order_relaxed));
        int rcvbuf = static_cast<int>(std::atomic_ref<uint32_t>(g_Context.ReceiveBufferSize).load(std::memory_order_relaxed));
        if ((err = nv::ApplyBufferSize(l.fd, SO_SNDBUF, sndbuf, nullptr)) != 0) {
            WriteTrace(TRACE_ERROR, "NetVo:IN FT setsockopt SO_SNDBUF for value %d failed (%d)", sndbuf, err);
            return false;
        }
        if ((err = nv::ApplyBufferSize(l.fd, SO_RCVBUF, rcvbuf, nullptr)) != 0) {
            WriteTrace(TRACE_ERROR, "NetVo:IN FT setsockopt SO_RCVBUF for value %d failed (%d)", rcvbuf, err);
            return false;
        }
        // SO_REUSEADDR lets the port be bound again while connections from an earlier listener are
        // still in TIME_WAIT.
        if ((err = nv::SetIntOption(l.fd, SOL_SOCKET, SO_REUSEADDR, 1)) != 0) {
            WriteTrace(TRACE_ERROR, "NetVo:IN FT setsockopt SO_REUSEADDR failed (%d)", err);
            return false;
        }
        // Non-blocking, so a connection that disappears between poll and accept cannot block the
        // thread.
        nv::SetNonBlocking(l.fd, true);
        sockaddr_storage addr{};
        socklen_t len = 0;
        if (family == AF_INET) {
            auto& a = reinterpret_cast<sockaddr_in&>(addr);
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            // The port fits in 16 bits, since PortUsable has refused the others.
            a.sin_port = htons(static_cast<uint16_t>(port));
            len = sizeof a;
        } else {
            auto& a = reinterpret_cast<sockaddr_in6&>(addr);
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_any;
            a.sin6_port = htons(static_cast<uint16_t>(port));
            len = sizeof a;
        }
        // A backlog of one matches serving one connection at a time.
        if (::bind(l.fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(l.fd, 1) != 0) {
            err = nv::LastSocketError();
            CNetvolleyAppData* app = TheAppData();
            // Instances of the multiple-instance mode share the port: only
            // the first one listens, and the others say nothing of it.
            const bool options = app && app->m_bStartedWithOptions;
            const bool shared = app && app->m_nEnableMultipleInstance;
            // When the program was started with options, each of these texts goes to the
            // unattended sink.
            if (err == nv::WSAEADDRINUSE) {
                if (!shared) ShowListenerError(IDS_FT_PORT_IN_USE, true, options);
            } else if (nv::IsPrivilegedPortRefusal(err, static_cast<int>(port))) {
                ShowPrivilegedPort(port, options);
            } else {
                ShowListenerError(IDS_FT_INTERNAL_ERROR, false, options);
            }
            WriteTrace(TRACE_ERROR, "NetVo:IN FT Can't bind on port %d cause %d ", static_cast<int>(port), err);
            return false;  // a failure of either socket ends both listeners
        }
    }
    return true;
}

bool FileReceivingThread::WaitStartupFinished() {
    for (;;) {
        CNetvolleyAppData* app = TheAppData();
        // Without app data there is nothing to wait for.
        if (!app || app->m_bStartupFinished.load()) return true;
        // A stop during startup ends the thread before any socket is opened.
        if (g_bStopFileReceiver.load() || Quitting()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStartupPollMs));
    }
}

bool FileReceivingThread::ListenLoop(Listener& v4, Listener& v6) {
    for (;;) {
        // Until the progress window exists a pending connection stays in the
        // backlog; it is taken up once the window is there.
        bool canServe = ServingProgressExists();
        pollfd fds[2];
        nfds_t n = 0;
        if (canServe) {
            fds[n++] = {v4.fd, POLLIN, 0};
            if (v6.fd != nv::kInvalidSocket) fds[n++] = {v6.fd, POLLIN, 0};
        }
        // With no progress window poll gets no descriptors and just waits kListenWaitMs, so the
        // stop flags are still checked on every turn.
        int rc = ::poll(canServe ? fds : nullptr, n, kListenWaitMs);
        // errno is saved at once, before the flag checks below can change it.
        int pollError = rc < 0 ? errno : 0;
        // A stop is checked before the poll's result, so a pending connection is not served once
        // stopping has begun.
        if (g_bStopFileReceiver.load() || Quitting()) return true;
        if (rc < 0) {
            // A signal interrupting poll is not a failure; the loop polls again.
            if (pollError == EINTR) continue;
            WriteTrace(TRACE_ERROR, "NetVo:IN FT Recv TCP Thread WaitForSingleObject error %d",
                       nv::WsaFromErrno(pollError));
            ShowListenerError(IDS_FT_RECEIVER_FAILED, false);
            return false;
        }
        if (rc == 0) continue;
        for (nfds_t i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (!(fds[i].revents & POLLIN)) {
                WriteTrace(TRACE_EVENT, "NetVo:IN FT Recv unexpected event x%x", fds[i].revents);
                continue;
            }
            // Serving runs on this thread: while a file is being sent, no other connection is
            // accepted.
            AcceptAndServe(fds[i].fd);
            break;  // one connection at a time; the other socket is looked at next turn
        }
    }
}

void FileReceivingThread::AcceptAndServe(int listenFd) {
    // FR_SERVING is set before accept and set back to FR_LISTENING on both ways out.
    g_FileReceiverState.store(FR_SERVING);
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    // The accepted socket is non-blocking and close-on-exec, so each receive and send below is
    // preceded by a wait.
    int sock = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (sock < 0) {
        WriteTrace(TRACE_ERROR, "NetVo:RM Accept failed cause %d", nv::LastSocketError());
        g_FileReceiverState.store(FR_LISTENING);
        return;
    }
    WriteTrace(TRACE_DETAIL, "NetVo:IN FT Incoming call accepted");
    std::string peerText = PeerText(peer);
    // The port shown is the listening port.
    WithServingProgress([&](ServingProgress& p) { p.BeginServing(peerText, port_); });
    ServeConnection(sock, peerText);
    // Runs whatever ServeConnection returned, so EndServing and the socket close are never
    // skipped.
    EndConnection(sock);
    g_FileReceiverState.store(FR_LISTENING);
}

void FileReceivingThread::ServeConnection(int sock, const std::string&) {
    // The first can-send notification.
    int ev = WaitSocket(sock, POLLOUT, FT_TIMEOUT);
    // A hang-up or error reported together with the send readiness ends the connection before any
    // read.
    if (ev <= 0 || (ev & (POLLHUP | POLLERR))) return;

    std::string path;
    if (!WaitRequest(sock, &path)) return;
    WithServingProgress([&](ServingProgress& p) { p.SetRequestedPath(path); });

    // A file that cannot be opened, including the empty path of an unterminated request, gets the
    // cannot-open answer with size 0.
    ServedFile file = OpenServedFile(g_ContextFilesFolder, path);
    if (file.fd < 0) {
        WriteTrace(TRACE_ERROR, "NetVo:IN File transfer file cause: '%s'", file.reason.c_str());
        auto answer = EncodeAnswer(kResultCannotOpen, 0);
        int err = nv::SendAll(sock, answer.data(), answer.size(), FT_TIMEOUT);
        if (err) WriteTrace(TRACE_ERROR, "NetVo:IN File transfer file SetFileSize (Err) failed %d", err);
        return;
    }
    // The acknowledgement is waited for only after every promised byte has been sent.
    if (SendFile(sock, file)) WaitAcknowledge(sock);
    ::close(file.fd);
}

bool FileReceivingThread::WaitRequest(int sock, std::string* path) {
    WriteTrace(TRACE_DETAIL, "NetVo:IN FT Waiting GetFileSize request");
    int ev = WaitSocket(sock, POLLIN, FT_TIMEOUT);
    if (ev == 0) {
        WriteTrace(TRACE_ERROR, "NetVo:IN FT timeout");
        return false;
    }
    if (ev < 0) {
        // The wait's negative result is made positive and converted before the box is shown.
        ShowSendErrorBox(nv::WsaFromErrno(-ev));
        return false;
    }
    WriteTrace(TRACE_EVENT, "NetVo:IN File transfer Event x%x res %d", ev, 0);
    // Only what a single recv returns is decoded as the request.
    std::vector<uint8_t> buf(FT_BLOCK_SIZE);
    ssize_t n = ::recv(sock, buf.data(), buf.size(), 0);
    if (n <= 0) return false;  // closed (or reset) before a request
    GetFileSizeRequest request;
    switch (DecodeRequest(buf.data(), static_cast<std::size_t>(n), &request)) {
        case RequestCheck::WrongSize:
            WriteTrace(TRACE_ERROR, "NetVo:IN File transfer read size %d", static_cast<int>(n));
            return false;
        case RequestCheck::WrongCommand:
            WriteTrace(TRACE_ERROR, "NetVo:IN File transfer command code %d unknown", request.command);
            return false;
        case RequestCheck::Ok: break;
    }
    // A path with no terminator names no file: it gets the refusal.
    *path = request.terminated ? request.path : std::string();
    return true;
}

bool FileReceivingThread::SendFile(int sock, ServedFile& file) {
    WriteTrace(TRACE_DETAIL, "NetVo:IN FT Sending SetFileSize answer");
    // The answer and the send loop both use this 32-bit size.
    const uint32_t size = static_cast<uint32_t>(file.size);
    auto answer = EncodeAnswer(kResultFileFollows, size);
    WithServingProgress([&](ServingProgress& p) { p.SetVolume(size); });
    // Each wait for room is bounded by the connection's progress: over a
    // slow link room comes seconds apart, as acknowledgements return through
    // the link's queue; only a peer that takes nothing for FT_TIMEOUT is cut.
    const nv::StopCheck quitting = [this] { return Quitting(); };
    int err = nv::SendWhileProgressing(sock, answer.data(), answer.size(), FT_TIMEOUT, quitting);
    if (err) {
        if (err == nv::WSAETIMEDOUT) WriteTrace(TRACE_ERROR, "NetVo:IN FT timeout WSASend");
        return false;
    }
    WriteTrace(TRACE_DETAIL, "NetVo:IN FT Transfering file");
    std::vector<uint8_t> block(FT_BLOCK_SIZE);
    uint64_t sent = 0;
    while (sent < size) {
        if (Quitting()) return false;
        // Each read asks for no more than is still owed: with a 10000-byte file and 4096-byte
        // blocks it reads 4096, 4096 and then 1808.
        ssize_t got = ::read(file.fd, block.data(), std::min<uint64_t>(block.size(), size - sent));
        if (got < 0) {
            WriteTrace(TRACE_ERROR, "NetVo:IN File transfer Read failed cause %d", errno);
            return false;
        }
        if (got == 0) {
            // The file shrank since it was opened: the downloader cannot get
            // the bytes it was promised, so the connection ends now.
            WriteTrace(TRACE_ERROR, "NetVo:IN File transfer file ended at %llu / %u",
                       static_cast<unsigned long long>(sent), size);
            return false;
        }
        err = nv::SendWhileProgressing(sock, block.data(), static_cast<std::size_t>(got), FT_TIMEOUT, quitting);
        if (err) {
            if (err == nv::WSAETIMEDOUT) WriteTrace(TRACE_ERROR, "NetVo:IN FT timeout WSASend");
            return false;
        }
        sent += static_cast<uint64_t>(got);
        // Remaining counts the bytes handed to the socket, not the bytes the peer has received.
        WithServingProgress([&](ServingProgress& p) { p.SetRemaining(size - sent); });
        WriteTrace(TRACE_DETAIL, "NetVo:IN File transfer sent %d / %d", static_cast<int>(sent),
                   static_cast<int>(size));
    }
    return true;
}

void FileReceivingThread::WaitAcknowledge(int sock) {
    // The last blocks may still be on their way through a slow link: the
    // bound counts from the last byte the downloader acknowledged.
    const nv::ProgressWait w = nv::PollWhileProgressing(sock, POLLIN, FT_TIMEOUT, [this] { return Quitting(); });
    // A stop ends the wait without a trace.
    if (w.end == nv::WaitEnd::Stopped) return;
    if (w.end == nv::WaitEnd::TimedOut) {
        WriteTrace(TRACE_ERROR, "NetVo:IN FT timeout");
        return;
    }
    if (w.end == nv::WaitEnd::Failed) {
        ShowSendErrorBox(w.error);
        return;
    }
    uint8_t buf[FT_BLOCK_SIZE];
    ssize_t n = ::recv(sock, buf, sizeof buf, 0);
    // The acknowledgement is exactly one byte; a close, an error or any other length ends the
    // connection after a trace.
    if (n != 1) {
        WriteTrace(TRACE_ERROR, "NetVo:IN File transfer read size %d/%d", static_cast<int>(n), 1);
        return;
    }
    if (buf[0] == FT_ACK_NEGATIVE) {
        WriteTrace(TRACE_ERROR, "NetVo:IN File transfer Ack negative");
        return;
    }
    if (buf[0] != FT_ACK_POSITIVE) {
        WriteTrace(TRACE_ERROR, "NetVo:IN File transfer command code %d unknown", buf[0]);
        return;
    }
    WriteTrace(TRACE_ERROR, "NetVo:IN File transfer Ack positive received. File transferred successfully");
    // Leave the downloader the time to close first; its close ends the wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAfterAckMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || Quitting()) return;
        // Each wait gets only the time left, so the whole wait stays within kAfterAckMs.
        const int ev = WaitSocket(sock, POLLIN, static_cast<int>(left.count()));
        if (ev < 0) return;
        // Incoming data is read and dropped, and the downloader's close (recv returning 0) or an
        // error ends the wait early.
        if (ev > 0 && ::recv(sock, buf, sizeof buf, 0) <= 0) return;
    }
}

void FileReceivingThread::EndConnection(int sock) {
    // Sets the window to hide after each connection; the next BeginServing shows it again.
    WithServingProgress([](ServingProgress& p) { p.EndServing(); });
    // A shutdown failure is only traced; the socket is closed in any case.
    if (::shutdown(sock, SHUT_RDWR) != 0)
        WriteTrace(TRACE_ERROR, "NetVo:IN FT shutdown error %d on sock %d", nv::LastSocketError(), sock);
    WriteTrace(TRACE_DETAIL, "NetVo:IN FT socket %d has been closed", sock);
    nv::CloseSocket(sock);
}
