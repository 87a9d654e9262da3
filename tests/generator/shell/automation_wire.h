#pragma once
// The real automation wire to the main dialog's pages, for the tests that
// drive the dialog as the automation tool does: the server on a free port
// of loopback, the client that calls it, and the client's calls on a thread
// of their own while the GUI thread keeps the event loop going.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

#include "common/automation/automation_client.h"
#include "common/automation/command_message.h"
#include "generator/automation/automation_server.h"
#include "generator/shell/shell_automation_host.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace shelltest {

// The client's calls block on the GUI thread, so they run on a thread of
// their own while this thread keeps the event loop going (bounded by ms).
template <class Call>
void OnClientThread(Call call, int ms = 30'000) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        call();
        done.store(true);
    });
    EXPECT_TRUE(WaitFor([&] { return done.load(); }, ms));
    t.join();
}

// The dialog's pages served over the wire; Listen() starts the server and
// points the client at it; the server is shut down when the wire goes.
class AutomationWire {
public:
    // pollMs: the longest wait between two looks at the rows (the program's
    // own 500 where a test times the answers).
    AutomationWire(ShellPages& pages, CNetvolleyDlg& dlg, int pollMs = 50) : host_(pages) {
        host_.SetDialog(&dlg);
        dispatch_ = host_.MakeDispatch();
        dispatch_->SetPollPeriodMs(pollMs);
        server_ = std::make_unique<nv::AutomationServer>(*dispatch_);
    }
    ~AutomationWire() {
        dispatch_->Shutdown();
        server_->StopListening();
        server_->Stop();
    }
    AutomationWire(const AutomationWire&) = delete;
    AutomationWire& operator=(const AutomationWire&) = delete;

    ::testing::AssertionResult Listen() {
        const std::string why = server_->Start(0);
        if (!why.empty()) return ::testing::AssertionFailure() << "the server does not listen: " << why;
        if (const int err = client.SetPort(server_->Port()); err != 0)
            return ::testing::AssertionFailure() << "the client takes no port: " << err;
        return ::testing::AssertionSuccess();
    }

    nv::AutomationClient client;

private:
    ShellAutomationHost host_;
    std::unique_ptr<nv::GeneratorDispatch> dispatch_;
    std::unique_ptr<nv::AutomationServer> server_;
};

// SET AND START of connection #01 alone as UDP: volume packets of dataSize
// bytes, 1 ms apart, its DSCP unchanged; an empty address keeps the row's.
inline CommandMessage SetAndStartUdpRow(const char* address, int port, int32_t volume, int32_t dataSize) {
    CommandMessage m;
    std::memset(&m, 0, sizeof m);
    m.Code = S_SET_AND_START_CNX;
    StartCnxParameters& p = m.Parameters.StartCnx;
    p.ConnectionFlags[0] = 1;
    std::strcpy(p.Address, address);
    p.Port = port;
    std::memcpy(p.Protocol, "UDP", 3);
    p.Volume = volume;
    std::strcpy(p.VolumeUnit, "Pkt");
    p.DataSize = dataSize;
    p.InterPacketDelay = 1;
    p.Dscp = -1;
    return m;
}

}  // namespace shelltest
