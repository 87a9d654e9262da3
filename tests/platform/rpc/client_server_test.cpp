// The real client and server over loopback TCP.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/rpc/client.h"
#include "platform/rpc/rpc_status.h"
#include "platform/rpc/server.h"

using namespace nv::rpc;

namespace {

const SyntaxId kIface{*Uuid::Parse("faf75407-b78b-4acc-9f37-8a271a9b790e"), 1, 0};
const SyntaxId kOther{*Uuid::Parse("12345778-1234-abcd-ef00-0123456789ac"), 1, 0};

// Procedure 0 echoes its stub reversed; procedure 1 answers 16 KiB.
ServerInterface EchoInterface() {
    return {kIface, 2, [](uint16_t op, std::span<const uint8_t> stub) {
                CallOutcome r;
                if (op == 0)
                    r.stub.assign(stub.rbegin(), stub.rend());
                else
                    r.stub.assign(16 * 1024, 0x5a);
                return r;
            }};
}

std::string Binding(uint16_t port) {
    return "ncacn_ip_tcp:127.0.0.1[" + std::to_string(port) + "]";
}

int Connect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

// Waits until the server closes fd (recv returns 0 or an error).
bool ClosedByPeer(int fd) {
    char buf[256];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return true;
    }
}

}  // namespace

TEST(RpcStringBinding, Parses) {
    struct Case {
        const char* text;
        int32_t status;
        const char* host;
        uint16_t port;
    };
    const Case cases[] = {
        {"ncacn_ip_tcp:127.0.0.1[1003]", RPC_S_OK, "127.0.0.1", 1003},
        {"ncacn_ip_tcp:127.0.0.1[endpoint=1002]", RPC_S_OK, "127.0.0.1", 1002},
        {"ncacn_ip_tcp:[65535]", RPC_S_OK, "127.0.0.1", 65535},
        {"ncacn_np:127.0.0.1[\\pipe\\x]", RPC_S_PROTSEQ_NOT_SUPPORTED, "", 0},
        {"ncacn_ip_tcp:127.0.0.1", RPC_S_INVALID_STRING_BINDING, "", 0},
        {"127.0.0.1[1003]", RPC_S_INVALID_STRING_BINDING, "", 0},
        {"ncacn_ip_tcp:127.0.0.1[65536]", RPC_S_INVALID_ENDPOINT_FORMAT, "", 0},
        {"ncacn_ip_tcp:127.0.0.1[0]", RPC_S_INVALID_ENDPOINT_FORMAT, "", 0},
        {"ncacn_ip_tcp:127.0.0.1[12a]", RPC_S_INVALID_ENDPOINT_FORMAT, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        uint16_t port = 0;
        EXPECT_EQ(ParseStringBinding(c.text, host, port), c.status) << c.text;
        if (c.status == RPC_S_OK) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(RpcClientServer, CallsFromManyThreadsEachGetTheirAnswer) {
    RpcServer server(EchoInterface());
    ASSERT_EQ(server.Listen({}), RPC_S_OK);
    RpcClient client(kIface);
    ASSERT_EQ(client.SetBinding(Binding(server.Port())), RPC_S_OK);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                std::vector<uint8_t> in{static_cast<uint8_t>(t), static_cast<uint8_t>(i), 3}, out;
                if (client.Call(0, in, out) != RPC_S_OK ||
                    out != std::vector<uint8_t>{3, static_cast<uint8_t>(i), static_cast<uint8_t>(t)})
                    failures.fetch_add(1, std::memory_order_relaxed);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    // A large answer arrives whole, in several fragments.
    std::vector<uint8_t> out;
    ASSERT_EQ(client.Call(1, {}, out), RPC_S_OK);
    EXPECT_EQ(out, std::vector<uint8_t>(16 * 1024, 0x5a));
    // A large request too.
    std::vector<uint8_t> big(20000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(client.Call(0, big, out), RPC_S_OK);
    EXPECT_EQ(out, std::vector<uint8_t>(big.rbegin(), big.rend()));
}

TEST(RpcClientServer, FailuresSurfaceAsRpcStatus) {
    RpcServer server(EchoInterface());
    ASSERT_EQ(server.Listen({}), RPC_S_OK);
    std::vector<uint8_t> out;

    RpcClient unbound(kIface);
    EXPECT_EQ(unbound.Call(0, {}, out), RPC_S_INVALID_BINDING);

    RpcClient client(kIface);
    ASSERT_EQ(client.SetBinding(Binding(server.Port())), RPC_S_OK);
    EXPECT_EQ(client.Call(2, {}, out), RPC_S_PROCNUM_OUT_OF_RANGE);
    EXPECT_EQ(client.Call(0, std::vector<uint8_t>{1}, out), RPC_S_OK);  // the connection survived the fault

    RpcClient stranger(kOther);
    ASSERT_EQ(stranger.SetBinding(Binding(server.Port())), RPC_S_OK);
    EXPECT_EQ(stranger.Call(0, {}, out), RPC_S_UNKNOWN_IF);

    // Nobody listens once the server stopped; the idle connection is noticed.
    const uint16_t port = server.Port();
    server.Stop();
    EXPECT_EQ(client.Call(0, {}, out), RPC_S_SERVER_UNAVAILABLE);
    RpcClient late(kIface);
    ASSERT_EQ(late.SetBinding(Binding(port)), RPC_S_OK);
    EXPECT_EQ(late.Call(0, {}, out), RPC_S_SERVER_UNAVAILABLE);
}

TEST(RpcClientServer, ConnectionLostDuringTheCallIsCallFailed) {
    ServerInterface iface{kIface, 1, [](uint16_t, std::span<const uint8_t>) { return CallOutcome{}; }};
    // A hand-made server that accepts the bind, then drops the connection
    // when the request arrives.
    int l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(l, 1), 0);
    socklen_t n = sizeof a;
    getsockname(l, reinterpret_cast<sockaddr*>(&a), &n);
    std::thread peer([&] {
        int s = accept(l, nullptr, nullptr);
        CallLimiter limiter(1);
        ServerConnection conn(iface, "x", limiter, 1);
        uint8_t buf[512];
        ssize_t got = recv(s, buf, sizeof buf, 0);
        std::vector<uint8_t> out;
        conn.Feed({buf, static_cast<std::size_t>(got)}, out);
        send(s, out.data(), out.size(), MSG_NOSIGNAL);
        got = recv(s, buf, sizeof buf, 0);  // the request
        close(s);
    });
    RpcClient client(kIface);
    ASSERT_EQ(client.SetBinding(Binding(ntohs(a.sin_port))), RPC_S_OK);
    std::vector<uint8_t> out;
    EXPECT_EQ(client.Call(0, {}, out), RPC_S_CALL_FAILED);
    peer.join();
    close(l);
}

TEST(RpcClientServer, PortInUseIsReported) {
    RpcServer first(EchoInterface());
    ASSERT_EQ(first.Listen({}), RPC_S_OK);
    RpcServer second(EchoInterface());
    ServerOptions o;
    o.port = first.Port();
    EXPECT_EQ(second.Listen(o), RPC_S_DUPLICATE_ENDPOINT);
    EXPECT_EQ(second.Port(), 0);
    EXPECT_EQ(first.Listen({}), RPC_S_ALREADY_LISTENING);
}

TEST(RpcClientServer, PeerThatStopsMidPduIsDroppedAndOthersGoOn) {
    RpcServer server(EchoInterface());
    ServerOptions o;
    o.midPduTimeoutMs = 100;
    ASSERT_EQ(server.Listen(o), RPC_S_OK);
    int fd = Connect(server.Port());
    const uint8_t half[10] = {5, 0, 11, 3, 0x10, 0, 0, 0, 0x48, 0};
    ASSERT_EQ(send(fd, half, sizeof half, 0), 10);
    EXPECT_TRUE(ClosedByPeer(fd));
    close(fd);
    // Garbage closes the connection at once.
    fd = Connect(server.Port());
    const uint8_t junk[16] = {'G', 'E', 'T', ' ', '/', ' ', 'H',  'T',
                              'T', 'P', '/', '1', '.', '1', '\r', '\n'};
    ASSERT_EQ(send(fd, junk, sizeof junk, 0), 16);
    EXPECT_TRUE(ClosedByPeer(fd));
    close(fd);
    RpcClient client(kIface);
    ASSERT_EQ(client.SetBinding(Binding(server.Port())), RPC_S_OK);
    std::vector<uint8_t> out;
    EXPECT_EQ(client.Call(0, std::vector<uint8_t>{1, 2}, out), RPC_S_OK);
}

TEST(RpcClientServer, StopClosesIdleConnectionsAndJoins) {
    RpcServer server(EchoInterface());
    ASSERT_EQ(server.Listen({}), RPC_S_OK);
    std::vector<int> fds;
    for (int i = 0; i < 5; ++i) fds.push_back(Connect(server.Port()));
    RpcClient client(kIface);
    ASSERT_EQ(client.SetBinding(Binding(server.Port())), RPC_S_OK);
    std::vector<uint8_t> out;
    ASSERT_EQ(client.Call(0, {}, out), RPC_S_OK);  // all five were accepted before this one
    server.Stop();
    for (int fd : fds) {
        EXPECT_TRUE(ClosedByPeer(fd));
        close(fd);
    }
}

TEST(RpcClientServer, StopListeningDoesNotWaitForACallInProgress) {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    ServerInterface iface{kIface, 1, [&](uint16_t, std::span<const uint8_t>) {
                              std::unique_lock lock(m);
                              entered = true;
                              cv.notify_all();
                              cv.wait(lock, [&] { return release; });
                              return CallOutcome{};
                          }};
    RpcServer server(iface);
    ASSERT_EQ(server.Listen({}), RPC_S_OK);
    const std::string binding = Binding(server.Port());
    RpcClient busy(kIface);
    ASSERT_EQ(busy.SetBinding(binding), RPC_S_OK);
    int32_t busyStatus = -1;
    std::thread caller([&] {
        std::vector<uint8_t> out;
        busyStatus = busy.Call(0, {}, out);
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return entered; });
    }
    server.StopListening();  // returns while the call still runs
    RpcClient late(kIface);
    ASSERT_EQ(late.SetBinding(binding), RPC_S_OK);
    std::vector<uint8_t> out;
    EXPECT_EQ(late.Call(0, {}, out), RPC_S_SERVER_UNAVAILABLE);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    caller.join();
    EXPECT_EQ(busyStatus, RPC_S_CALL_FAILED);  // its connection was shut down under it
    server.Stop();
}

TEST(RpcClientServer, ServesOnlyLoopback) {
    RpcServer server(EchoInterface());
    ASSERT_EQ(server.Listen({}), RPC_S_OK);
    int l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    socklen_t n = sizeof a;
    // The listening socket is bound to 127.0.0.1, not to every address: the
    // same port is still free on another loopback address.
    a.sin_family = AF_INET;
    a.sin_port = htons(server.Port());
    inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
    EXPECT_EQ(bind(l, reinterpret_cast<sockaddr*>(&a), n), 0);
    close(l);
}

TEST(RpcClientServer, CancelEndsACallThatIsNeverAnsweredAndLaterCallsFail) {
    // A peer that accepts connections and never says a word: the call waits
    // in the bind until it is cancelled from another thread.
    int l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(l, 4), 0);
    socklen_t n = sizeof a;
    getsockname(l, reinterpret_cast<sockaddr*>(&a), &n);
    RpcClient client(kIface);
    ASSERT_EQ(client.SetBinding(Binding(ntohs(a.sin_port))), RPC_S_OK);
    std::atomic<int32_t> status{-1};
    std::thread caller([&] {
        std::vector<uint8_t> out;
        status = client.Call(0, {}, out);
    });
    int s = accept(l, nullptr, nullptr);  // the call has connected
    ASSERT_GE(s, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(status.load(), -1);  // still waiting
    client.CancelCalls();
    caller.join();  // bounded: the cancel shut its socket
    EXPECT_NE(status.load(), RPC_S_OK);
    std::vector<uint8_t> out;
    EXPECT_EQ(client.Call(0, {}, out), RPC_S_CALL_CANCELLED);
    close(s);
    close(l);
}

namespace {

// A call with a time-out against a peer that never answers: one that
// accepts and stays silent before the bind, and a server whose procedure
// does not return. Both end at the time-out with RPC_S_CALL_CANCELLED; the
// connection of the late answer is not used again.
TEST(RpcClientServer, ACallThatIsNotAnsweredEndsAtItsTimeOut) {
    int l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(l, 4), 0);
    ASSERT_EQ(getsockname(l, reinterpret_cast<sockaddr*>(&a), &len), 0);
    std::vector<uint8_t> out;
    RpcClient silent(kIface);
    ASSERT_EQ(silent.SetBinding(Binding(ntohs(a.sin_port))), RPC_S_OK);
    auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(silent.Call(0, {}, out, 200), RPC_S_CALL_CANCELLED);  // the kernel accepted; nobody reads
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(190));
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
    close(l);

    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> calls{0};
    RpcServer server({kIface, 1, [&](uint16_t, std::span<const uint8_t> stub) {
                          CallOutcome r;
                          if (++calls == 1) {
                              std::unique_lock lock(m);
                              cv.wait(lock, [&] { return release; });
                          }
                          r.stub.assign(stub.begin(), stub.end());
                          return r;
                      }});
    ASSERT_EQ(server.Listen({}), RPC_S_OK);
    RpcClient client(kIface);
    ASSERT_EQ(client.SetBinding(Binding(server.Port())), RPC_S_OK);
    begun = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Call(0, std::vector<uint8_t>{1}, out, 200), RPC_S_CALL_CANCELLED);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // The next call gets its own answer, not the late one of the first.
    ASSERT_EQ(client.Call(0, std::vector<uint8_t>{2}, out, 2000), RPC_S_OK);
    EXPECT_EQ(out, std::vector<uint8_t>{2});
    server.Stop();
}

}  // namespace

namespace {

// Whether the server has closed fd: waits up to 30 s, sending one more byte
// every 20 ms when trickle is set (a peer that never completes its PDU).
bool ClosedWithin30s(int fd, bool trickle) {
    const uint8_t byte = 0;
    for (int i = 0; i < 1500; ++i) {
        if (trickle && send(fd, &byte, 1, MSG_NOSIGNAL) < 0) return true;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buf[256];
            if (recv(fd, buf, sizeof buf, 0) <= 0) return true;
        }
    }
    return false;
}

}  // namespace

// With every place taken, a newcomer takes the place of the connection that
// has been idle longest; one whose call runs keeps its place, and its call
// ends normally.
TEST(RpcClientServer, ANewcomerTakesThePlaceOfTheLongestIdleConnection) {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    ServerInterface iface{kIface, 2, [&](uint16_t op, std::span<const uint8_t>) {
                              if (op == 1) {
                                  std::unique_lock lock(m);
                                  entered = true;
                                  cv.notify_all();
                                  cv.wait(lock, [&] { return release; });
                              }
                              return CallOutcome{};
                          }};
    RpcServer server(iface);
    ServerOptions o;
    o.maxConnections = 3;
    ASSERT_EQ(server.Listen(o), RPC_S_OK);
    RpcClient busy(kIface);
    ASSERT_EQ(busy.SetBinding(Binding(server.Port())), RPC_S_OK);
    int32_t busyStatus = -1;
    std::thread caller([&] {
        std::vector<uint8_t> out;
        busyStatus = busy.Call(1, {}, out);
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return entered; });
    }
    // Two peers that send nothing fill the other places.
    const int oldest = Connect(server.Port());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int newer = Connect(server.Port());
    RpcClient client(kIface);
    ASSERT_EQ(client.SetBinding(Binding(server.Port())), RPC_S_OK);
    std::vector<uint8_t> out;
    EXPECT_EQ(client.Call(0, {}, out), RPC_S_OK);
    EXPECT_TRUE(ClosedWithin30s(oldest, false));
    // Places: the running call, newer, the client's connection. Another
    // newcomer takes newer's place, not the running call's.
    RpcClient second(kIface);
    ASSERT_EQ(second.SetBinding(Binding(server.Port())), RPC_S_OK);
    EXPECT_EQ(second.Call(0, {}, out), RPC_S_OK);
    EXPECT_TRUE(ClosedWithin30s(newer, false));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    caller.join();
    EXPECT_EQ(busyStatus, RPC_S_OK);
    close(oldest);
    close(newer);
}

// A peer that sends nothing, and one that trickles a PDU that never ends,
// are closed after their time-outs.
TEST(RpcClientServer, IdleAndTricklingPeersAreClosedAfterTheirTimeOuts) {
    RpcServer server(EchoInterface());
    ServerOptions o;
    o.idleTimeoutMs = 200;
    o.midPduTimeoutMs = 200;
    ASSERT_EQ(server.Listen(o), RPC_S_OK);
    const int idle = Connect(server.Port());
    const int trickler = Connect(server.Port());
    // A bind header that announces 5,000 bytes, then a byte every 20 ms.
    const uint8_t header[16] = {5, 0, 11, 3, 0x10, 0, 0, 0, 0x88, 0x13, 0, 0, 1, 0, 0, 0};
    ASSERT_EQ(send(trickler, header, sizeof header, 0), 16);
    EXPECT_TRUE(ClosedWithin30s(trickler, true));
    EXPECT_TRUE(ClosedWithin30s(idle, false));
    close(idle);
    close(trickler);
}
