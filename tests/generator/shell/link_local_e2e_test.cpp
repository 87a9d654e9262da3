// A person's path to an interface's link-local address: a veth pair between
// a network namespace of this test and a peer namespace, the test's side with
// a global IPv6 address (listed first) and fe80::1, the peer with fe80::2.
// On the sender parameters tab of the real main dialog, row #03 aimed at
// fe80::2, the interface chosen in the real address dialog and its fe80::1
// picked with "Select IP Address"; the row's datagrams reach the peer from
// fe80::1.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "generator/controls/ac_edit.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/connection/config_cnx.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/shell/shell_pages.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;

constexpr int kRow = 2;  // row #03
// The peer must count exactly this many datagrams and the row's TxPackets must equal it, so the
// row sends a fixed number and stops by itself.
constexpr uint32_t kPackets = 20;
constexpr const char* kLink = "nvll0";
// Added to the link before fe80::1, so it is the interface's first address and the dialog's
// default. The test then proves that the link-local one can still be chosen over it.
constexpr const char* kGlobal = "2001:db8:5::1";
constexpr const char* kOwnLinkLocal = "fe80::1";
constexpr const char* kPeerLinkLocal = "fe80::2";

// Both output streams are discarded. The result is true only for exit status zero, so a missing
// "ip" tool or a refused command turns into a skip reason in the constructor.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// This thread (the GUI thread) in a network namespace of its own, joined to
// a named peer namespace by a veth pair; everything goes when the object
// does, and the thread returns to its namespace.
class VethPair {
public:
    // The process id in the peer's name keeps two runs on one host from sharing a /run/netns
    // entry. The current namespace is opened before unshare so that the destructor can setns back
    // to it.
    VethPair() : peer_("nvtest-ll-" + std::to_string(::getpid())) {
        home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (home_ < 0 || unshare(CLONE_NEWNET) != 0) {
            why_ = "no network namespace can be made here";
            return;
        }
        // Set only once unshare has succeeded, so the destructor returns to home_ only when the
        // thread has actually left it.
        own_ = true;
        if (!Run("ip netns add " + peer_)) {
            why_ = "\"ip netns add\" failed";
            return;
        }
        // The named namespace now exists and must be deleted, even if a later step fails.
        named_ = true;
        const std::string in = "ip netns exec " + peer_ + " ";
        // The && chain stops at the first failing command. "addrgenmode none" keeps the kernel
        // from deriving its own fe80 address from the MAC, so fe80::1 and fe80::2 are the only
        // link-local addresses. "nodad" makes each address usable at once rather than tentative.
        const bool up = Run("ip link set lo up") &&
                        Run(std::string("ip link add ") + kLink + " type veth peer name nvll1 netns " + peer_) &&
                        Run(std::string("ip link set ") + kLink + " addrgenmode none") &&
                        Run(std::string("ip -6 addr add ") + kGlobal + "/64 dev " + kLink + " nodad") &&
                        Run(std::string("ip -6 addr add ") + kOwnLinkLocal + "/64 dev " + kLink + " nodad") &&
                        Run(std::string("ip link set ") + kLink + " up") && Run(in + "ip link set lo up") &&
                        Run(in + "ip link set nvll1 addrgenmode none") &&
                        Run(in + "ip -6 addr add " + kPeerLinkLocal + "/64 dev nvll1 nodad") &&
                        Run(in + "ip link set nvll1 up");
        // own_ and named_ stay set on this failure, so the destructor still undoes what was built.
        if (!up) why_ = "the veth pair could not be set up with \"ip\"";
    }
    // Returns to the home namespace before deleting the peer's name. The PeerReceiver, declared
    // later in the test, is destroyed first, so its thread has already left the namespace.
    ~VethPair() {
        if (own_) setns(home_, CLONE_NEWNET);
        if (named_) Run("ip netns del " + peer_);
        if (home_ >= 0) close(home_);
    }
    // Empty when the pair is ready, else why not.
    const std::string& why() const { return why_; }
    // A file that setns can open to enter the peer namespace.
    std::string PeerPath() const { return "/run/netns/" + peer_; }

private:
    std::string peer_;
    int home_ = -1;
    bool own_ = false;
    bool named_ = false;
    std::string why_;
};

// A UDP socket in the peer namespace on [::] and a port the system picks,
// with the source address of every datagram it receives.
class PeerReceiver {
public:
    // Spins until Run stores either the bound port or -1, so port() is final once the constructor
    // returns.
    explicit PeerReceiver(const std::string& nsPath) {
        thread_ = std::thread([this, nsPath] { Run(nsPath); });
        while (port_.load() == 0) std::this_thread::yield();
    }
    ~PeerReceiver() {
        stop_ = true;
        thread_.join();
    }
    int port() const { return port_.load(); }  // -1: no socket
    long datagrams() const { return datagrams_.load(); }
    // Copied under the lock, because the receiving thread inserts concurrently.
    std::set<std::string> sources() const {
        std::lock_guard<std::mutex> g(lock_);
        return sources_;
    }

private:
    // setns moves only this thread, so the socket is made inside the peer namespace. If open or
    // setns fails, fd stays -1 and port_ becomes -1.
    void Run(const std::string& nsPath) {
        const int ns = open(nsPath.c_str(), O_RDONLY | O_CLOEXEC);
        const bool in = ns >= 0 && setns(ns, CLONE_NEWNET) == 0;
        if (ns >= 0) close(ns);
        const int fd = in ? socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0) : -1;
        // Zeroed means the unspecified address and port 0, so the system picks a port, which
        // getsockname reads back.
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        socklen_t len = sizeof a;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            port_ = -1;
            if (fd >= 0) close(fd);
            return;
        }
        port_ = ntohs(a.sin6_port);
        char buf[2048];
        while (!stop_) {
            // The 20 ms timeout bounds how long the destructor waits for stop_ to be seen.
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            sockaddr_in6 from{};
            socklen_t fromLen = sizeof from;
            if (recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen) < 0) continue;
            char text[INET6_ADDRSTRLEN] = {};
            // Writes the compressed form, such as "fe80::1", which compares directly with
            // kOwnLinkLocal. The scope id is not part of the text.
            inet_ntop(AF_INET6, &from.sin6_addr, text, sizeof text);
            {
                std::lock_guard<std::mutex> g(lock_);
                // The set holds each source once, so 20 datagrams all from fe80::1 give a
                // one-element set.
                sources_.insert(text);
            }
            ++datagrams_;
        }
        close(fd);
    }
    std::atomic<int> port_{0};
    std::atomic<bool> stop_{false};
    std::atomic<long> datagrams_{0};
    mutable std::mutex lock_;
    std::set<std::string> sources_;
    std::thread thread_;
};

// Selecting everything first makes the typed keys replace the old text.
void TypeInto(QLineEdit* field, const char* text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(text));
}

class LinkLocalE2E : public MainDlgTest {
protected:
    // The hooks are cleared so that later tests get the dialogs' own behaviour, and any sending
    // stops before the dialog goes.
    void TearDown() override {
        CSenderParameters::s_RunConfigCnx = {};
        CConfigCnx::s_RunSelectAddress = {};
        nv::StopAllSendCnxAndWait(20'000);
        CloseDialog();
    }
    // Set before ShowDialog so the dialog shows these values from the start.
    static void PrepareRow() {
        CnxParameters& r = g_Context.SenderCnx[kRow];
        r.Protocol = nv::kProtocolUdp;
        GeneratorParameters& g = r.Generator;
        g.GeneratorType = GENERATOR_PACKETS;
        g.PacketsNumber = kPackets;
        g.SizeMode = MODE_FIXED;
        g.SizeFixed = 200;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = 5;
    }
    void AimRow(int port) {
        CSenderParameters* params = pages_->SenderParameters();
        CACEdit* dest = params->Destination(kRow);
        TypeInto(dest, kPeerLinkLocal);
        // Typing opens the suggestion popup, which is hidden before the port is typed.
        dest->m_SuggestionList.hide();
        TypeInto(params->Port(kRow), std::to_string(port).c_str());
        QTest::keyClick(dest, Qt::Key_Tab);
        Spin(5);
    }
};

TEST_F(LinkLocalE2E, TheLinkLocalAddressOfAnInterfaceWithAGlobalOneIsChosenAndSentFrom) {
    // Created first, so the GUI thread is already in the new namespace, with nvll0 in it, when the
    // dialog lists interfaces.
    VethPair pair;
    if (!pair.why().empty()) GTEST_SKIP() << pair.why() << " (the test needs root or a user namespace)";
    PeerReceiver peer(pair.PeerPath());
    ASSERT_GT(peer.port(), 0) << "no socket in the peer namespace";
    PrepareWorld();
    PrepareRow();
    ShowDialog();
    if (HasFatalFailure()) return;
    CSenderParameters* params = pages_->SenderParameters();
    dlg_->tabControl()->setCurrentIndex(0);
    Spin(5);
    AimRow(peer.port());

    QString before, after;
    bool offered = false;
    // Stands in for the address selection dialog run by CConfigCnx. It is opened without blocking,
    // checked, set to fe80::1 and confirmed, and its result is returned.
    CConfigCnx::s_RunSelectAddress = [&](CSelect_IPAddr& select) {
        select.open();
        Spin(5);
        SaveShot(&select, "CSelect_IPAddr-link-local");
        QComboBox* list = select.List();
        const int k = list->findText(kOwnLinkLocal);
        EXPECT_GE(k, 0) << "the link-local address is not offered";
        EXPECT_EQ(list->currentText(), kGlobal) << "the address in use is selected";
        list->setCurrentIndex(k);
        select.OnOK();
        return select.result();
    };
    // Stands in for the interface dialog run by the row's button. The click on "Select IP Address"
    // inside it runs the hook above.
    CSenderParameters::s_RunConfigCnx = [&](CConfigCnx& d) {
        d.open();
        Spin(5);
        PickByKeys(d.InterfaceList(), QString(kLink) + " (");
        Spin(5);
        before = d.AddressValue()->text();
        offered = d.SelectAddressButton()->isEnabled();
        if (offered) QTest::mouseClick(d.SelectAddressButton(), Qt::LeftButton);
        Spin(5);
        after = d.AddressValue()->text();
        SaveShot(&d, "CConfigCnx-link-local-chosen");
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
        return d.result();
    };
    QTest::mouseClick(params->InterfaceButton(kRow), Qt::LeftButton);
    Spin(5);
    // The address shown after the interface is picked, before "Select IP Address", is the first
    // one added to the link.
    EXPECT_EQ(before, kGlobal) << "the interface's first address is its default";
    ASSERT_TRUE(offered) << "\"Select IP Address\" stays grey";
    EXPECT_EQ(after, kOwnLinkLocal);
    const std::string chosen(nv::FieldText(g_Context.SenderCnx[kRow].Interface));
    // The row stores the interface as a single text with the chosen address in it.
    EXPECT_EQ(chosen, std::string(kLink) + " (IPv6 Address: " + kOwnLinkLocal + ")");

    dlg_->tabControl()->setCurrentIndex(1);
    Spin(5);
    CxSkinButton* start = qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics))->StartButton(kRow);
    ASSERT_TRUE(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    // Only after the thread has sent all kPackets can the peer's count be expected to reach 20.
    EXPECT_TRUE(nv::WaitSendThreadEnd(kRow, 30'000));
    EXPECT_TRUE(WaitFor([&] { return peer.datagrams() == long(kPackets); })) << peer.datagrams();
    // A single source, fe80::1, shows that every datagram left from the chosen address and not
    // from the global one.
    EXPECT_EQ(peer.sources(), std::set<std::string>{kOwnLinkLocal});
    EXPECT_EQ(g_RuntimeStatistics.Cnx[kRow].TxPackets.load(), kPackets) << g_RuntimeStatistics.Cnx[kRow].StatusText();
    // boxes_ comes from the fixture; no message box appeared during the whole walk.
    EXPECT_TRUE(boxes_.shown().empty());
}

}  // namespace
