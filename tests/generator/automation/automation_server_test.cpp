// The automation server and the tool's client over the real loopback wire.
#include "generator/automation/automation_server.h"
#include "platform/settings/settings_store.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/automation/automation_client.h"
#include "common/automation/automation_result.h"
#include "common/automation/automation_wire.h"
#include "platform/rpc/rpc_status.h"
#include "platform/text/fixed_text.h"
#include "tests/support/private_network.h"

using namespace nv;

namespace {

// Answers each procedure from its arguments, so that every answer shows the
// call it belongs to. The first procedure 0 holds until a procedure 1 runs
// beside it.
class EchoDispatch : public AutomationDispatch {
public:
    int32_t ExecuteSenderCommand(const CommandMessage& m, CommandResult& r) override {
        {
            // The first sender command waits for a receiver command to run
            // beside it (bounded, so a fault cannot hang the test).
            std::unique_lock lock(mutex_);
            // The first sender command to get here waits, with the lock released by wait_for, for
            // a receiver command to enter. sawOverlap_ takes the predicate's result: true if one
            // entered within 10 s. On a timeout it stays false, so the next sender command waits
            // again.
            if (!sawOverlap_) {
                sawOverlap_ =
                    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return receiverActive_ > 0; });
                // Wakes the receiver command blocked on sawOverlap_, so both leave the dispatch
                // soon after they met inside it.
                cv_.notify_all();
            }
        }
        return Answer(m, r, 'S');
    }
    // Registers itself in receiverActive_ and wakes a waiting sender command. It then holds,
    // bounded, until the overlap is seen, so a sender and a receiver command are in the dispatch
    // at the same moment. That can only happen when the server runs calls concurrently.
    int32_t ExecuteReceiverCommand(const CommandMessage& m, CommandResult& r) override {
        std::unique_lock lock(mutex_);
        ++receiverActive_;
        cv_.notify_all();
        if (!sawOverlap_) cv_.wait_for(lock, std::chrono::seconds(10), [&] { return sawOverlap_; });
        --receiverActive_;
        lock.unlock();
        return Answer(m, r, 'R');
    }
    // Answers "ready" (0), unlike the base dispatch, which answers 3 (see the default-answers
    // test).
    int32_t IsNVV2ReadyToExecuteScenario() override { return 0; }
    int32_t PrepareNVV2ForExecution(int32_t start, int32_t stopped) override {
        // Thread 2 calls this twice per iteration for 20 iterations, which gives the 40 checked
        // after the join.
        prepares_.fetch_add(1, std::memory_order_relaxed);
        // (1,0) gives 10 and (0,1) gives 1, so a swapped pair of arguments would show.
        return start * 10 + stopped;  // not what the generator answers; shows the arguments arrived
    }
    std::intptr_t RegisterAutomationWindow(std::intptr_t window, int32_t reg) override {
        // Kept so a test can check the handle exactly as it arrived at the dispatch.
        lastWindow_.store(window, std::memory_order_relaxed);
        // reg 1 echoes the handle and any other reg answers 0; the sign-extension test uses both.
        return reg == 1 ? window : 0;
    }
    bool SawOverlap() {
        std::lock_guard lock(mutex_);
        return sawOverlap_;
    }
    std::atomic<std::intptr_t> lastWindow_{0};
    std::atomic<int> prepares_{0};

private:
    // Status becomes "1", and Message becomes the side letter followed by the address text. For
    // example, thread 0's third line ("0.2") gives "S0.2". The return value is the command code,
    // so the client's v shows which call was answered.
    static int32_t Answer(const CommandMessage& m, CommandResult& r, char side) {
        // Reads the text with a bound and answers it back as a warning.
        auto address = FieldText(m.Parameters.StartCnx.Address);
        r.Status[0] = '1';
        r.Message[0] = side;
        std::memcpy(r.Message + 1, address.data(), address.size());
        return m.Code;
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    int receiverActive_ = 0;
    bool sawOverlap_ = false;
};

// Zeroes the whole message first, so the address text stays terminated when it is shorter than its
// field; the tags here are at most four characters. Only S_SET_AND_START_CNX gets a protocol.
CommandMessage Line(int32_t code, const std::string& address) {
    CommandMessage m;
    std::memset(&m, 0, sizeof m);
    m.Code = code;
    std::memcpy(m.Parameters.StartCnx.Address, address.data(), address.size());
    if (code == S_SET_AND_START_CNX) std::memcpy(m.Parameters.StartCnx.Protocol, "ICMP", 4);
    return m;
}

}  // namespace

// Each of three clients makes 20 rounds of calls against one server on a port the server picked
// itself (Start(0), with "" for success). failures gathers the threads' failed checks into one
// count for the main thread. If the server served one call at a time, the first sender command
// would wait out its 10 s alone, and SawOverlap would fail.
TEST(AutomationServer, AllSevenProceduresFromThreeConcurrentClients) {
    EchoDispatch dispatch;
    AutomationServer server(dispatch);
    ASSERT_EQ(server.Start(0), "");
    std::atomic<int> failures{0};
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            failures.fetch_add(1, std::memory_order_relaxed);
            ADD_FAILURE() << what;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            AutomationClient client;
            check(client.SetPort(server.Port()) == 0, "binding");
            for (int i = 0; i < 20; ++i) {
                const std::string tag = std::to_string(t) + "." + std::to_string(i);
                int32_t v = 0;
                CommandResult r;
                // Thread 0 sends sender lines, thread 1 receiver lines, thread 2 all the rest.
                if (t == 0) {
                    check(client.ExecuteSenderCommand(Line(S_SET_AND_START_CNX, tag), r, v) == 0, "proc 0");
                    check(v == S_SET_AND_START_CNX && std::string(r.Status) == "1" &&
                              std::string(r.Message) == "S" + tag,
                          "proc 0 answer");
                } else if (t == 1) {
                    check(client.ExecuteReceiverCommand(Line(R_SET_CNX, tag), r, v) == 0, "proc 1");
                    check(v == R_SET_CNX && std::string(r.Message) == "R" + tag, "proc 1 answer");
                } else {
                    // The version number is answered by the server itself; the echo dispatch has
                    // no method for it.
                    check(client.VersionOfNVV2(v) == 0 && v == 0x20700000, "proc 2");
                    check(client.IsNVV2ReadyToExecuteScenario(v) == 0 && v == 0, "proc 3");
                    check(client.PrepareNVV2ForExecution(1, 0, v) == 0 && v == 10, "proc 4 (1,0)");
                    check(client.PrepareNVV2ForExecution(0, 1, v) == 0 && v == 1, "proc 4 (0,1)");
                    check(client.PoolServer(v) == 0 && v == 1, "proc 5");
                    std::intptr_t mine = 1000 + i, theirs = -1;
                    // mine differs per round (1000 + i), so an answer left over from another call
                    // would not match.
                    check(client.RegisterAutomationWindow(mine, 1, theirs) == 0 && theirs == mine, "proc 6");
                }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(dispatch.prepares_.load(), 40);
    EXPECT_TRUE(dispatch.SawOverlap());
}

TEST(AutomationServer, WindowWithTheTopBitSetSurvivesSignExtension) {
    EchoDispatch dispatch;
    AutomationServer server(dispatch);
    ASSERT_EQ(server.Start(0), "");
    AutomationClient client;
    ASSERT_EQ(client.SetPort(server.Port()), 0);
    // 0x80000000 narrowed to int32_t is negative, so as intptr_t it is sign-extended. The handle
    // must come back unchanged both at the dispatch and at the client.
    const std::intptr_t handle = static_cast<int32_t>(0x80000000u);
    std::intptr_t back = 0;
    ASSERT_EQ(client.RegisterAutomationWindow(handle, 1, back), 0);
    EXPECT_EQ(dispatch.lastWindow_.load(), handle);
    EXPECT_EQ(back, handle);
    ASSERT_EQ(client.RegisterAutomationWindow(handle, 2, back), 0);
    EXPECT_EQ(back, 0);
}

// Uses the base AutomationDispatch, whose default answers are 3 for ready, 0 for prepare, 1 for
// pool and 0 for register.
TEST(AutomationServer, DefaultAnswersOfAGeneratorNotReady) {
    AutomationDispatch dispatch;
    AutomationServer server(dispatch);
    ASSERT_EQ(server.Start(0), "");
    AutomationClient client;
    ASSERT_EQ(client.SetPort(server.Port()), 0);
    int32_t v = -1;
    EXPECT_EQ(client.VersionOfNVV2(v), 0);
    EXPECT_EQ(v, 0x20700000);
    EXPECT_EQ(client.IsNVV2ReadyToExecuteScenario(v), 0);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(client.PrepareNVV2ForExecution(1, 0, v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(client.PoolServer(v), 0);
    EXPECT_EQ(v, 1);
    std::intptr_t w = -1;
    EXPECT_EQ(client.RegisterAutomationWindow(5, 1, w), 0);
    EXPECT_EQ(w, 0);
    CommandResult r;
    // Filled with 0x7f so the comparison below proves the server wrote every byte of the result: a
    // Status of "0" and zeros everywhere else.
    std::memset(&r, 0x7f, sizeof r);
    EXPECT_EQ(client.ExecuteReceiverCommand(Line(R_START_RECEIVER, ""), r, v), 0);
    EXPECT_EQ(v, RES_OK);
    CommandResult zero;
    std::memset(&zero, 0, sizeof zero);
    zero.Status[0] = '0';
    EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);  // "0", then zero bytes
}

TEST(AutomationServer, ResultTextsAreTerminatedWhateverTheDispatchWrote) {
    // Fills the result with 'x' and leaves no terminator anywhere.
    struct Sloppy : AutomationDispatch {
        int32_t ExecuteSenderCommand(const CommandMessage&, CommandResult& r) override {
            std::memset(&r, 'x', sizeof r);
            return 2;
        }
    } dispatch;
    AutomationServer server(dispatch);
    ASSERT_EQ(server.Start(0), "");
    AutomationClient client;
    ASSERT_EQ(client.SetPort(server.Port()), 0);
    CommandResult r;
    int32_t v = 0;
    ASSERT_EQ(client.ExecuteSenderCommand(Line(S_STOP_ALL_CNX, ""), r, v), 0);
    // The lengths 2 and 511 show that a terminator was placed inside each field despite the
    // dispatch's bytes.
    EXPECT_EQ(strnlen(r.Status, sizeof r.Status), 2u);
    EXPECT_EQ(strnlen(r.Message, sizeof r.Message), 511u);
}

TEST(AutomationServer, BadCallsGetFaults) {
    AutomationDispatch dispatch;
    AutomationServer server(dispatch);
    ASSERT_EQ(server.Start(0), "");
    // A raw RPC client sends hand-made stub bytes, which AutomationClient would never produce.
    rpc::RpcClient raw(AutomationInterfaceId());
    ASSERT_EQ(raw.SetBinding("ncacn_ip_tcp:127.0.0.1[" + std::to_string(server.Port()) + "]"), 0);
    std::vector<uint8_t> out;
    struct Case {
        uint16_t opnum;
        std::vector<uint8_t> stub;
        int32_t status;
    };
    const Case cases[] = {
        {7, {}, rpc::RPC_S_PROCNUM_OUT_OF_RANGE},
        {0xffff, {}, rpc::RPC_S_PROCNUM_OUT_OF_RANGE},
        {OP_EXECUTE_SENDER_COMMAND, {8, 0, 0, 0, 1}, rpc::RPC_X_BAD_STUB_DATA},   // arm cut short
        {OP_EXECUTE_RECEIVER_COMMAND, {10, 0, 0}, rpc::RPC_X_BAD_STUB_DATA},      // no code
        {OP_VERSION_OF_NVV2, {1, 2, 3, 4}, rpc::RPC_X_BAD_STUB_DATA},             // arguments where none are
        {OP_PREPARE_NVV2_FOR_EXECUTION, {1, 0, 0, 0}, rpc::RPC_X_BAD_STUB_DATA},  // one argument of two
        {OP_REGISTER_AUTOMATION_WINDOW, std::vector<uint8_t>(12), rpc::RPC_X_BAD_STUB_DATA},
        {OP_POOL_SERVER, {}, rpc::RPC_S_OK},
    };
    for (const auto& c : cases) EXPECT_EQ(raw.Call(c.opnum, c.stub, out), c.status) << c.opnum;
}

TEST(AutomationServer, OpnumSevenIsAnsweredWithTheRangeFaultOnTheWire) {
    AutomationDispatch dispatch;
    AutomationServer server(dispatch);
    ASSERT_EQ(server.Start(0), "");
    // A plain socket speaks the RPC protocol by hand, to see the fault PDU's bytes themselves.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(server.Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    rpc::BindBody bind;
    bind.contexts.push_back({0, AutomationInterfaceId(), {rpc::NdrSyntax()}});
    auto b = rpc::EncodeBind(rpc::PduType::Bind, 1, bind);
    ASSERT_EQ(send(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
    uint8_t buf[256];
    ASSERT_GT(recv(fd, buf, sizeof buf, 0), 0);
    // Byte 2 of a DCE RPC header is the packet type.
    EXPECT_EQ(buf[2], 12);  // bind_ack
    auto req = rpc::EncodeRequestFragment(2, 3, 0, 0, 7, {});
    ASSERT_EQ(send(fd, req.data(), req.size(), 0), static_cast<ssize_t>(req.size()));
    ssize_t n = 0;
    // The fault may arrive in pieces; 32 bytes cover the 16-byte header and the fault body up to
    // its status.
    while (n < 32) {
        ssize_t k = recv(fd, buf + n, sizeof buf - static_cast<std::size_t>(n), 0);
        ASSERT_GT(k, 0);
        n += k;
    }
    EXPECT_EQ(buf[2], 3);   // fault
    EXPECT_EQ(buf[12], 2);  // call id
    // In the fault body the status follows the 4-byte alloc hint, 2-byte context id and two 1-byte
    // fields, at offset 24, in little-endian order.
    const std::vector<uint8_t> status(buf + 24, buf + 28);
    EXPECT_EQ(status, (std::vector<uint8_t>{0x02, 0x00, 0x01, 0x1c}));  // 0x1C010002
    close(fd);
}

TEST(AutomationServer, PortInUseGivesTheEndpointTextAndTheProgramRunsOn) {
    AutomationDispatch dispatch;
    AutomationServer first(dispatch), second(dispatch);
    ASSERT_EQ(first.Start(0), "");
    const std::string port = std::to_string(first.Port());
    // The second server asks for the port the first already holds, which gives the endpoint text;
    // it names the settings file where RPCPort is read.
    const std::string text = second.Start(first.Port());
    EXPECT_EQ(text,
              "The dialog with Automation Tool is impossible. Automation Tool for Netvolley V2 will not work "
              "properly.\nPlease check if the TCP/IP port " +
                  port + " is available (used by RPC Stack).\nAnother program already listens on port " + port +
                  ".\nSet \"RPCPort\" in the [Settings] of " +
                  nv::LocateKey(nv::RegRoot::CurrentUser, "SOFTWARE\\Korvex\\NetvolleyV2Zentrel")->file.string() +
                  " to a free port above 1023 (both programs read it), then start Netvolley V2 again.");
    // A failed start leaves Port at 0.
    EXPECT_EQ(second.Port(), 0);
    // 70000 does not fit a TCP port, so this start must fail too.
    EXPECT_NE(second.Start(70000), "");
    // Stopping a server that never started must not touch the first one, which still answers next.
    second.Stop();
    // The first server is untouched.
    AutomationClient client;
    ASSERT_EQ(client.SetPort(first.Port()), 0);
    int32_t v = 0;
    EXPECT_EQ(client.PoolServer(v), 0);
    // Nobody there any more: the tool sees "server unavailable".
    first.Stop();
    // After the stop nothing listens on the port, so the client gets RPC_S_SERVER_UNAVAILABLE
    // rather than a hang.
    EXPECT_EQ(client.PoolServer(v), rpc::RPC_S_SERVER_UNAVAILABLE);
}

// On a computer without 127.0.0.1 (an IPv6-only host) the text names the
// missing address, not the port, which is free.
TEST(AutomationServer, AMissingLoopbackAddressIsNamedNotThePort) {
    // Without the private network the test is skipped, since it must delete the loopback address.
    nvtest::PrivateNetwork net(false);
    if (!net.why().empty()) GTEST_SKIP() << net.why();
    ASSERT_TRUE(nvtest::PrivateNetwork::Ip("address del 127.0.0.1/8 dev lo"));
    AutomationDispatch dispatch;
    AutomationServer server(dispatch);
    const std::string text = server.Start(0);
    EXPECT_NE(text.find("This computer has no address 127.0.0.1"), std::string::npos) << text;
    EXPECT_EQ(text.find("check if the TCP/IP port"), std::string::npos) << text;
    EXPECT_EQ(server.Port(), 0);
}

TEST(AutomationServer, PeersOfAnotherUserAreNotServed) {
    // setuid to another user needs root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    AutomationDispatch dispatch;
    AutomationServer server(dispatch);
    ASSERT_EQ(server.Start(0), "");
    const uint16_t port = server.Port();
    rpc::BindBody bind;
    bind.contexts.push_back({0, AutomationInterfaceId(), {rpc::NdrSyntax()}});
    const auto b = rpc::EncodeBind(rpc::PduType::Bind, 1, bind);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit 0 when the server closed the connection without a bind_ack.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(3);
        // MSG_NOSIGNAL keeps a connection the server already closed from killing the child with
        // SIGPIPE.
        send(fd, b.data(), b.size(), MSG_NOSIGNAL);
        uint8_t buf[64];
        _exit(recv(fd, buf, sizeof buf, 0) <= 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Exactly one peer, the child, was refused.
    EXPECT_EQ(server.Rpc().RefusedPeers(), 1);
    // Our own user is served.
    AutomationClient client;
    // A client of the test's own user, on the same server, is still answered.
    ASSERT_EQ(client.SetPort(port), 0);
    int32_t v = 0;
    EXPECT_EQ(client.PoolServer(v), 0);
}
