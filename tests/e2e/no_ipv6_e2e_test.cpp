// A computer without IPv6: the real generator in a network namespace of the
// test whose IPv6 is switched off (net.ipv6.conf.*.disable_ipv6=1, so not even
// the loopback holds ::1), loading a context saved on a computer with IPv6
// and driven over the real automation wire.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "common/automation/automation_client.h"
#include "common/automation/command_message.h"
#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "generator/config/context_record.h"
#include "platform/instance/instance_marker.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"
#include "tests/support/child_processes.h"
#include "tests/support/free_port.h"
#include "tests/support/private_network.h"
#include "tests/support/temp_env.h"
#include "tests/support/udp_sink.h"

namespace {

using namespace std::chrono_literals;

// Switches IPv6 off in the calling thread's network namespace.
bool SwitchOffIpv6() {
    for (const char* conf : {"all", "default", "lo"}) {
        std::ofstream f(std::string("/proc/sys/net/ipv6/conf/") + conf + "/disable_ipv6");
        if (!(f << "1\n" << std::flush)) return false;
    }
    return true;
}

class NoIpv6Computer : public ::testing::Test {
protected:
    NoIpv6Computer()
        : events_("NV_EVENTLOG_FILE", (home_.home() / "events.log").string()),
          boxes_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()),
          qpa_("QT_QPA_PLATFORM", "offscreen") {}
    void SetUp() override {
        if (!net_.why().empty()) GTEST_SKIP() << net_.why() << " (the test needs root)";
        if (!SwitchOffIpv6()) GTEST_SKIP() << "IPv6 cannot be switched off in the namespace";
        rpcPort_ = nvtest::FreeLoopbackPort();
        nv::Profile("Korvex", "NetvolleyV2Zentrel").WriteInt("Settings", "RPCPort", rpcPort_);
    }

    // Starts the generator with the context, saved as on a computer with
    // IPv6, and readies it for commands through client.
    void StartWithContext(const ContextRecord& ctx, nv::AutomationClient& client) {
        const std::string file = (home_.home() / "saved with IPv6.ctx").string();
        ASSERT_TRUE(nv::WriteContextFile(file, ctx));
        const pid_t pid = children_.Start(NV_EXE_NetvolleyV2Zentrel, {"-CONTEXT:" + file});
        ASSERT_EQ(client.SetPort(rpcPort_), 0);
        ASSERT_TRUE(children_.WaitReady(
            pid,
            [&] {
                int32_t readiness = -1;
                return client.IsNVV2ReadyToExecuteScenario(readiness) == 0 && readiness == 0;
            },
            60s));
        int32_t v = -1;
        ASSERT_EQ(client.PrepareNVV2ForExecution(1, 0, v), 0);
    }

    nvtest::PrivateNetwork net_{false};  // first: every socket below is made inside it
    nvtest::PrivateHome home_;
    nvtest::ScopedEnv events_;
    nvtest::ScopedEnv boxes_;
    nvtest::ScopedEnv qpa_;
    int rpcPort_ = 0;
    nvtest::ChildProcesses children_{home_.home()};
};

// A context whose row #01 goes to ::1 over the loopback, as saved on a
// computer with IPv6, and whose row #02 goes to 127.0.0.1. Started with it,
// the generator refuses row #01 saying that this computer has no IPv6 (no
// interface choice could help), in the automation answer too; the IPv4 row
// still runs.
TEST_F(NoIpv6Computer, AnIPv6RowOfALoadedContextIsRefusedBecauseTheComputerHasNoIPv6) {
    nvtest::UdpSink sink;
    auto ctx = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*ctx);
    ctx->FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    for (int i : {0, 1}) {
        CnxParameters& r = ctx->SenderCnx[i];
        nv::CopyToField(r.Address, i == 0 ? "::1" : "127.0.0.1");
        nv::CopyToField(r.Interface, i == 0 ? "lo (IPv4 Address: 127.0.0.1 - IPv6 Address: ::1)" : "Undefined");
        r.IpVersion = 2;
        r.IsIPv6 = i == 0 ? 1 : 0;
        r.Port = sink.port();
        r.Protocol = nv::kProtocolUdp;
        r.Generator.SizeFixed = 200;
    }
    nv::AutomationClient client;
    ASSERT_NO_FATAL_FAILURE(StartWithContext(*ctx, client));
    int32_t v = -1;

    // SET AND START with no address: each row keeps the loaded one.
    auto start = [&](int row) {
        CommandMessage m;
        std::memset(&m, 0, sizeof m);
        m.Code = S_SET_AND_START_CNX;
        StartCnxParameters& p = m.Parameters.StartCnx;
        p.ConnectionFlags[row] = 1;
        p.Volume = 5;
        std::strcpy(p.VolumeUnit, "Pkt");
        p.InterPacketDelay = 10;
        p.Dscp = -1;
        CommandResult r;
        std::memset(&r, 0, sizeof r);
        int32_t value = -1;
        EXPECT_EQ(client.ExecuteSenderCommand(m, r, value), 0);
        return std::string(r.Status, strnlen(r.Status, sizeof r.Status)) + " " +
               std::string(r.Message, strnlen(r.Message, sizeof r.Message));
    };
    const std::string refused = start(0);
    EXPECT_EQ(refused,
              "1 Warning: Connection #01: can't be started. #01: This computer has no IPv6: an IPv6 connection "
              "can't be used. Please, use an IPv4 address.");
    EXPECT_EQ(refused.find("select an interface"), std::string::npos) << refused;
    EXPECT_EQ(sink.CountWithin(300), 0);
    EXPECT_EQ(start(1), "0 ");
    EXPECT_EQ(sink.CountUntil(5, 30'000), 5);
    ASSERT_EQ(client.PrepareNVV2ForExecution(0, 1, v), 0);
    EXPECT_EQ(nvtest::ReadFileBytes(home_.home() / "boxes.log"), "");
}

// Receiver rows on that computer are refused as the sender rows are: a row
// whose Coming From is ::1 (from the context, or set over the automation
// wire), started by START RECEIVER, does not listen, and the answer says why;
// the IPv4 row listens.
TEST_F(NoIpv6Computer, AnIPv6ReceiverRowIsRefusedBecauseTheComputerHasNoIPv6) {
    const int refusedTcp = nvtest::FreeLoopbackPort(), refusedUdp = nvtest::FreeUdpLoopbackPort();
    const int ipv4 = nvtest::FreeLoopbackPort();
    auto ctx = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*ctx);
    ctx->FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    for (int i = 0; i < 16; ++i) ctx->ReceiverCnx[i].WorkingMode = nv::kModeDisable;
    for (int i : {0, 1}) {
        CnxParameters& r = ctx->ReceiverCnx[i];
        nv::CopyToField(r.Address, i == 0 ? "::1" : "127.0.0.1");
        nv::CopyToField(r.Interface, "Undefined");
        r.IpVersion = 2;
        r.IsIPv6 = i == 0 ? 1 : 0;
        r.Port = i == 0 ? refusedTcp : ipv4;
        r.Protocol = nv::kProtocolTcp;
        r.WorkingMode = nv::kModeAbsorber;
    }
    nv::AutomationClient client;
    ASSERT_NO_FATAL_FAILURE(StartWithContext(*ctx, client));
    int32_t v = -1;
    auto run = [&](const CommandMessage& m) {
        CommandResult r;
        std::memset(&r, 0, sizeof r);
        int32_t value = -1;
        EXPECT_EQ(client.ExecuteReceiverCommand(m, r, value), 0);
        return std::string(r.Status, strnlen(r.Status, sizeof r.Status)) + " " +
               std::string(r.Message, strnlen(r.Message, sizeof r.Message));
    };
    // Row #03: UDP from ::1, set over the wire (the address itself is valid).
    CommandMessage set;
    std::memset(&set, 0, sizeof set);
    set.Code = R_SET_CNX;
    SetCnxParameters& p = set.Parameters.SetCnx;
    p.ConnectionFlags[2] = 1;
    std::strcpy(p.Address, "::1");
    p.Port = refusedUdp;
    std::memcpy(p.Protocol, "UDP", 3);
    p.InterPacketDelay = -1;
    p.WorkingMode = nv::kModeAbsorber;
    EXPECT_EQ(run(set), "0 ");
    CommandMessage start;
    std::memset(&start, 0, sizeof start);
    start.Code = R_START_RECEIVER;
    const std::string why =
        "This computer has no IPv6: an IPv6 connection can't be used. Please, use an IPv4 address.";
    EXPECT_EQ(run(start), "1 Warning: Connection(s) #01 #03: not started. For more information, please see the "
                          "Receiver Tab of The NetvolleyV2 Zentrel software. #01: " +
                              why + " #03: " + why);
    EXPECT_TRUE(nvtest::PortHeld(AF_INET, SOCK_STREAM, ipv4));
    for (int family : {AF_INET, AF_INET6}) {
        EXPECT_FALSE(nvtest::PortHeld(family, SOCK_STREAM, refusedTcp)) << family;
        EXPECT_FALSE(nvtest::PortHeld(family, SOCK_DGRAM, refusedUdp)) << family;
    }
    ASSERT_EQ(client.PrepareNVV2ForExecution(0, 1, v), 0);
    EXPECT_EQ(nvtest::ReadFileBytes(home_.home() / "boxes.log"), "");
}

}  // namespace
