#pragma once
// The real main dialog running its rows: unitary mode, no refresh period
// passing during a run, the receiver rows off until a test sets one; every
// row stopped, receiving ended and both exports closed afterwards.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <QTest>

#include <cstdint>

#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/statistics/export/export_file.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace shelltest {

// Connects the TCP socket fd to 127.0.0.1:port, trying again for a while
// with the event loop going (a receiver row listens once its start has run);
// whether it connected.
inline bool ConnectLoopback(int fd, int port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = false;
    for (int tries = 0; tries < 200 && !connected; ++tries) {
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        if (!connected) QTest::qWait(20);
    }
    return connected;
}

class RowRunTest : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        g_Context.UnitaryMode = 1;
        g_Context.RefreshTime = 60;  // no refresh period passes during a run
        for (auto& r : g_Context.ReceiverCnx) r.WorkingMode = nv::kModeDisable;
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        CloseDialog();
        nv::StopReceiving();
        CloseExportFile(nv::SenderExportFile());
        CloseExportFile(nv::ReceiverExportFile());
    }
};

}  // namespace shelltest
