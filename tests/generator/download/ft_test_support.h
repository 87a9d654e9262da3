#pragma once
// Shared pieces of the download tests: the Qt application, a plain socket
// client, waits that keep the GUI turning, screenshots, and an application
// object whose starter runs the real listener.
#include <QApplication>
#include <QWidget>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "generator/download/file_receiving_thread.h"
#include "generator/settings/app_data.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/window_look.h"
#include "tests/support/free_port.h"
#include "tests/support/screenshot.h"

namespace fttest {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "download_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        nv::UseWindowLook();
        nv::GuiInvoker::Install();
        return a;
    }();
    return *app;
}

// Waits, turning the GUI, until done() or the bound (generous: the machine is
// shared) runs out.
inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Whether something listens on the loopback port (a bind of it fails).
inline bool PortTaken(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool taken = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
    ::close(s);
    return taken;
}

// Whether a socket of this process listens on the TCP port (IPv4 or IPv6):
// a port another program holds is not this process's listener.
inline bool ListenedHereOn(int port) { return nvtest::ListeningTcpPorts().count(port) != 0; }

// A blocking TCP client of loopback.
class Client {
public:
    Client(int port, bool ipv6 = false) {
        fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        timeval tv{20, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (ipv6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            a.sin6_port = htons(static_cast<uint16_t>(port));
            connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(port));
            connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        }
    }
    ~Client() { Close(); }
    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    bool Send(const void* data, std::size_t n) {
        return ::send(fd_, data, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
    }
    bool Send(const std::string& s) { return Send(s.data(), s.size()); }
    // Reads exactly n bytes (less when the peer closes or the wait runs out).
    std::string Read(std::size_t n) {
        std::string out;
        char buf[65536];
        while (out.size() < n) {
            ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
            if (got <= 0) break;
            out.append(buf, static_cast<std::size_t>(got));
        }
        return out;
    }
    // Reads until the peer closes; closed says whether it did.
    std::string ReadToEnd(bool* closed = nullptr) {
        std::string out;
        char buf[65536];
        for (;;) {
            ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
            if (got == 0) {
                if (closed) *closed = true;
                return out;
            }
            if (got < 0) {
                if (closed) *closed = errno == ECONNRESET;
                return out;
            }
            out.append(buf, static_cast<std::size_t>(got));
        }
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// The application object with the starter rule over a real listener.
class ListenerApp : public CNetvolleyAppData {
public:
    ListenerApp() { m_bStartupFinished.store(1); }
    ~ListenerApp() override {
        g_bStopFileReceiver.store(1);
        listener.Stop();
        g_FileReceiverState.store(FR_IDLE);
        g_bStopFileReceiver.store(0);
    }
    bool StartFileReceiver() override {
        if (g_FileReceiverState.load() != FR_IDLE) return true;
        g_bStopFileReceiver.store(0);
        g_FileReceiverState.store(FR_STARTING);
        if (!listener.Start()) {
            g_FileReceiverState.store(FR_IDLE);
            return false;
        }
        return true;
    }
    FileReceivingThread listener;
};

}  // namespace fttest
