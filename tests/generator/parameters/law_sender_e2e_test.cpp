// A law made and saved in the editor is what a law sender row sends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "generator/engine/sending/send_thread.h"
#include "generator/parameters/law_panes.h"
#include "generator/statistics/runtime_statistics.h"
#include "law_test_support.h"
#include "tests/support/free_port.h"

namespace {

using lawtest::LawEditorTest;

// A TCP listener on a free loopback port that counts the bytes of the first
// connection until the sender closes it.
class CountingReceiver {
public:
    // Sets up the listener before starting Run, so the thread only reads a descriptor that is
    // bound and listening. A backlog of one is enough, because only the first connection is ever
    // read.
    CountingReceiver() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        port_ = nvtest::BindLoopback(fd_);
        listen(fd_, 1);
        thread_ = std::thread([this] { Run(); });
    }
    // Setting stop_ ends Run's loop within one 20 ms poll. The join comes before close, so the
    // thread never polls a closed descriptor.
    ~CountingReceiver() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    int port() const { return port_; }
    // Waits (bounded) for the end of the connection; the byte count.
    long Finish() {
        // At most 3000 waits of 10 ms, about 30 seconds. On timeout it returns whatever was
        // counted so far.
        for (int i = 0; i < 3000 && !closed_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return bytes_;
    }

private:
    // Polls the listener until a connection is accepted, then polls only that connection. A failed
    // accept leaves c at -1, so the listener is polled again. A recv returning zero (the peer
    // closed) or an error sets closed_, which ends the loop and lets Finish return.
    void Run() {
        int c = -1;
        char buf[65536];
        while (!stop_ && !closed_) {
            // The 20 ms timeout makes the loop check stop_ and closed_ again regularly, even when
            // nothing arrives.
            pollfd p{c < 0 ? fd_ : c, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            if (c < 0) {
                c = accept(fd_, nullptr, nullptr);
                continue;
            }
            const ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n > 0)
                bytes_ += n;
            else
                closed_ = true;
        }
        if (c >= 0) close(c);
    }
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    // These are atomic because Run writes closed_ and bytes_ on its own thread while the test
    // thread reads them, and the test thread writes stop_.
    std::atomic<bool> stop_{false}, closed_{false};
    std::atomic<long> bytes_{0};
};

TEST_F(LawEditorTest, AVolumeLawSavedInTheEditorIsWhatALawSenderRowSends) {
    auto ed = Open(LAW_TABLE_VOLUME, 0, true);
    Click(ed.get(), "IDC_LAW_NEW");
    const int row = ed->m_nCurrentLaw;
    // New adds the law after the default volume laws, at row 4. The sender row below names that
    // same index.
    ASSERT_EQ(row, 4);
    CSL2Parameters* pane = ed->m_pParametersPane;
    Type(Find<QLineEdit>(pane, "IDC_LAWP_PARAM2"), QStringLiteral("3001"));
    Type(Find<QLineEdit>(pane, "IDC_LAWP_PARAM1"), QStringLiteral("3000"));
    Click(ed.get(), "IDC_LAW_SAVE");
    Click(ed.get(), "IDC_LAW_OK");
    ASSERT_EQ(ed->result(), IDOK);
    // Reads the live table, not the editor's working copy, so this proves Save and OK reached
    // g_Context.
    ASSERT_EQ(g_Context.VolumeLaws[4].Generator.A, 3000);
    ASSERT_EQ(g_Context.VolumeLaws[4].Generator.B, 3001);

    CountingReceiver receiver;
    // Points sender connection 0 at the receiver's loopback port over TCP, generating from the
    // saved volume law.
    CnxParameters& r = g_Context.SenderCnx[0];
    nv::CopyToField(r.Address, "127.0.0.1");
    nv::CopyToField(r.Interface, "Undefined");
    r.IpVersion = 2;
    r.Port = receiver.port();
    r.Protocol = nv::kProtocolTcp;
    r.Generator.GeneratorType = GENERATOR_LAW;
    r.Generator.VolumeLawIndex = row;
    r.Generator.RttOption = 0;
    g_Context.UnitaryMode = 1;
    // Statistics are reset so that nothing from an earlier send is counted in this run.
    nv::ResetRuntimeStatistics(g_RuntimeStatistics);
    ASSERT_EQ(nv::StartSendCnx(0), nv::kStartOk);
    ASSERT_TRUE(nv::WaitSendThreadEnd(0, 60'000));
    // Finish is only called once the send thread has ended, so the connection is normally already
    // closed.
    const long received = receiver.Finish();
    // The byte count has to be one of the law's two bounds, 3000 or 3001, as set in the editor
    // above.
    EXPECT_TRUE(received == 3000 || received == 3001) << received;
    nv::StopAllSendCnxAndWait(30'000);
}

}  // namespace
