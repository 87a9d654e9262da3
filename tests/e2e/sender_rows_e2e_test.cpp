// Sender rows of a context as the real program judges them: "-S01" and
// "-S02" over a context made by the test, row #01 aimed at the test's UDP
// socket, row #02 at a name that does not resolve.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "generator/config/context_record.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"
#include "tests/support/child_processes.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"
#include "tests/support/udp_sink.h"

namespace {

void AimRow(int i, const char* address, int port) {
    CnxParameters& r = g_Context.SenderCnx[i];
    nv::CopyToField(r.Address, address);
    nv::CopyToField(r.Interface, "Undefined");
    r.IpVersion = 2;
    r.Port = port;
    r.PortInvalid = 0;
    r.Protocol = nv::kProtocolUdp;
    GeneratorParameters& g = r.Generator;
    g.GeneratorType = GENERATOR_PACKETS;
    g.PacketsNumber = 100000;
    g.SizeMode = MODE_FIXED;
    g.SizeFixed = 200;
    g.DelayMode = MODE_FIXED;
    g.DelayFixed = 20;
}

TEST(SenderRowsOfTheProgram, AResolvedRowSendsAndAnUnresolvedRowSendsNothing) {
    nvtest::PrivateHome home;
    nvtest::ScopedEnv boxes("NV_MESSAGE_CAPTURE_FILE", (home.home() / "boxes.log").string());
    nvtest::ScopedEnv qpa("QT_QPA_PLATFORM", "offscreen");
    nv::Profile settings("Korvex", "NetvolleyV2Zentrel");
    settings.WriteInt("Settings", "RPCPort", nvtest::FreeLoopbackPort());
    settings.WriteInt("Settings", "StartingMode", 1);
    SetContextDefaults();
    nvtest::UdpSink resolved;
    nvtest::UdpSink unresolved;
    AimRow(0, "127.0.0.1", resolved.port());
    AimRow(1, "no-such-host.invalid", unresolved.port());
    const std::string context = (home.home() / "rows.ctx").string();
    ASSERT_TRUE(nv::WriteContextFile(context, g_Context));

    nvtest::ChildProcesses children(home.home());
    ASSERT_GT(children.Start(NV_EXE_NetvolleyV2Zentrel, {"-CONTEXT:" + context, "-S01", "-S02"}), 0);
    EXPECT_GT(resolved.CountWithin(30'000, true), 0);
    EXPECT_EQ(unresolved.CountWithin(1'500, false), 0);
}

}  // namespace
