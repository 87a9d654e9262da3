// The generator's windows for the user guide: one world (a context with a
// UDP and a TCP connection on loopback, the main dialog with its real pages)
// in which each scene opens its window as a person would, and a picture of
// it. The statistics scenes run real traffic between the two parts of the
// one instance for a few seconds.
#include "generator/controls/my_edit.h"
#include "generator/shell/photos/window_photos.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "generator/config/context_defaults.h"
#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/download/file_transfer_dlg.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/format/value_text.h"
#include "generator/pages/connection/config_cnx.h"
#include "generator/pages/connection/ipv6_packet_size.h"
#include "generator/pages/export/export_sender_stats.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/parameters/law_editor.h"
#include "generator/parameters/parameter_automatic.h"
#include "generator/parameters/parameter_unitary.h"
#include "generator/parameters/traffic_dialogs_install.h"
#include "generator/settings/app_data.h"
#include "generator/shell/about_dlg.h"
#include "generator/shell/assistant/assistant_dialogs.h"
#include "generator/shell/assistant/assistant_flow.h"
#include "generator/shell/assistant/fore_warnings.h"
#include "generator/shell/dialogs/config_autocomplete.h"
#include "generator/shell/dialogs/config_display.h"
#include "generator/shell/dialogs/config_tcpip.h"
#include "generator/shell/netvolley_dlg.h"
#include "generator/shell/shell_pages.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/message_sink.h"

namespace nv::photos {

namespace {

QImage Grab(QWidget& w) {
    Spin();
    return Photograph(w);
}

// A loopback port free for both TCP and UDP at the moment.
int BoundPort(int type, int port) {
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof a;
    int result = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        result = ntohs(a.sin_port);
    ::close(fd);
    return result;
}

int FreeLoopbackPort() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int port = BoundPort(SOCK_STREAM, 0);
        if (port > 0 && BoundPort(SOCK_DGRAM, port) == port) return port;
    }
    return 42009;
}

// A port this studio has to itself among the studios of the machine (two
// builds at once): a lock on a file named after the port in /tmp, held
// until the studio is gone. Another studio that finds it held
// takes a free port at once.
class PortClaim {
public:
    PortClaim() = default;
    PortClaim(const PortClaim&) = delete;
    PortClaim& operator=(const PortClaim&) = delete;
    ~PortClaim() {
        if (fd_ >= 0) ::close(fd_);  // the lock goes with the file
    }

    // The machine's /tmp, not TMPDIR: each studio has a TMPDIR of its own
    // (PrivateHomeForPhotos). A lock that cannot be made is not had.
    bool Claim(int port) {
        char path[64];
        std::snprintf(path, sizeof path, "/tmp/nv-photos-port-%d.lock", port);
        const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        fd_ = fd;
        return true;
    }

private:
    int fd_ = -1;
};

// The port the guide's first test names, when this studio can claim it and
// nothing holds it for TCP or UDP; else a free one (bound by the system), and
// the pictures show that one.
int FirstTestPort(int wanted, PortClaim& claim) {
    if (wanted > 0 && claim.Claim(wanted) && BoundPort(SOCK_STREAM, wanted) == wanted &&
        BoundPort(SOCK_DGRAM, wanted) == wanted)
        return wanted;
    const int port = FreeLoopbackPort();
    if (wanted > 0) std::fprintf(stderr, "port %d is in use: the pictures show port %d\n", wanted, port);
    return port;
}

// The receiver rows the guide's first test sets: UDP on row #01 and TCP on
// row #02, listening on port, the other rows disabled.
void PrepareReceiverRows(int port) {
    const int32_t protocols[2] = {kProtocolUdp, kProtocolTcp};
    for (int i = 0; i < 16; ++i) g_Context.ReceiverCnx[i].WorkingMode = kModeDisable;
    for (int i = 0; i < 2; ++i) {
        CnxParameters& rx = g_Context.ReceiverCnx[i];
        CopyToField(rx.Address, "ANY_ADDRESS");
        rx.Port = port;
        rx.Protocol = protocols[i];
        rx.WorkingMode = kModeAbsorber;
    }
}

// The rows the guide's first test uses: UDP on row #01 and TCP on row #02
// from the sender part to the receiver part of the same instance.
void PrepareContext(int port) {
    SetContextDefaults();
    PrepareReceiverRows(port);
    const int32_t protocols[2] = {kProtocolUdp, kProtocolTcp};
    for (int i = 0; i < 2; ++i) {
        CnxParameters& tx = g_Context.SenderCnx[i];
        CopyToField(tx.Address, "127.0.0.1");
        tx.Port = port;
        tx.Protocol = protocols[i];
        tx.Generator.DelayFixed = 1 + i;
    }
    // The graph: a point per second, a scale that holds both connections.
    g_Context.GraphRefreshTime = 1;
    g_Context.GraphScale = kGraphScaleUser;
    g_Context.GraphUserMin = 0;
    g_Context.GraphUserMax = 20000;
}

template <class Dialog>
QImage OpenAndGrab(Dialog& dlg) {
    dlg.open();
    Spin();
    QImage img = Grab(dlg);
    static_cast<QDialog&>(dlg).reject();  // Cancel: nothing changes
    Spin();
    return img;
}

}  // namespace

struct GeneratorStudio::World {
    CNetvolleyAppData app;
    RecordingMessageSink boxes;
    std::unique_ptr<ShellPages> pages;
    std::unique_ptr<CNetvolleyDlg> dlg;
    bool trafficRan = false;
    bool trafficFlowed = false;
    PortClaim claim;  // gone after the traffic stopped
    int port = 0;

    explicit World(int wantedPort) {
        GuiInvoker::Install();
        SetMessageSink(&boxes);
        controls::SetHelpPageShower([](const char*) { return 0; });
        params::InstallTrafficParameterDialogs();
        port = FirstTestPort(wantedPort, claim);
        PrepareContext(port);
        pages = std::make_unique<ShellPages>();
        dlg = std::make_unique<CNetvolleyDlg>();
        pages->Install(*dlg);
        dlg->show();
        dlg->activateWindow();
        for (int i = 0; i < 3000 && !app.m_bStartupFinished.load(); ++i) QApplication::processEvents();
        // The pages read the context as the start-up's context load makes
        // them do (the export groups then show their status).
        dlg->ReloadPagesFromContext(true, true);
        Spin();
    }
    ~World() {
        if (trafficRan) {
            pages->OnStopAllConnections();
            pages->ReceiverStopReceiving();
            StopAllSendCnxAndWait(5000);
            StopReceiving();
            Spin();
        }
        dlg.reset();
        pages.reset();
        Spin();
        controls::SetHelpPageShower({});
        SetMessageSink(nullptr);
    }

    QImage Tab(int tab) {
        dlg->tabControl()->setCurrentIndex(tab);
        Spin();
        return Grab(*dlg);
    }

    // The first test's step 1: File > New (the defaults; the sender rows have
    // no destination), then the receiver rows set, not yet started. The
    // other scenes find both parts of the first test again.
    QImage ReceiverRowsOfFirstTest() {
        if (trafficRan) return {};  // the rows run: they stay as they are
        SetContextDefaults();
        PrepareReceiverRows(port);
        dlg->ReloadPagesFromContext(true, true);
        dlg->RequestMainButtons();
        QImage img = Tab(2);
        PrepareContext(port);
        dlg->ReloadPagesFromContext(true, true);
        dlg->RequestMainButtons();
        Spin();
        return img;
    }

    // The receiver part started, then connection #01, and #02 a few seconds
    // later, with their Start buttons, so that the statistics and the graph
    // have something to show.
    // Runs the first test's traffic once; false, said on stderr, when it did
    // not flow as the pictures show it (a receiver row that could not take
    // its port, a sender row that failed): the pictures are then not taken.
    bool RunTraffic() {
        if (trafficRan) return trafficFlowed;
        trafficRan = true;
        dlg->tabControl()->setCurrentIndex(1);
        Spin();
        pages->ReceiverStartReceiving();
        SpinFor(500);
        if (CSenderStatistics* stats = pages->SenderStatistics()) {
            stats->StartButton(0)->click();
            SpinFor(5000);
            stats->StartButton(1)->click();
        }
        SpinFor(6000);
        trafficFlowed = TrafficFlows();
        return trafficFlowed;
    }

    // Both sender rows running without a fault and both receiver rows
    // receiving their traffic.
    bool TrafficFlows() const {
        bool flows = true;
        for (int row = 0; row < 2; ++row) {
            const CnxRuntime& tx = g_RuntimeStatistics.Cnx[row];
            const RxCnxRuntime& rx = g_RuntimeStatistics.RxCnx[row];
            const bool sends = tx.Running.load() != 0 && tx.State.load() == CNX_CONNECTED;
            const bool receives = rx.Status.load() == 0 && rx.RxBytes.load() > 0;
            if (sends && receives) continue;
            std::fprintf(stderr, "the traffic of port %d did not flow on row #%02d: sender \"%s\", receiver status %d\n",
                         port, row + 1, tx.StatusText().c_str(), rx.Status.load());
            flows = false;
        }
        return flows;
    }

    // The address and interface dialog, opened by the row's interface button
    // on its page.
    QImage AddressDialog(bool receiver, int row) {
        dlg->tabControl()->setCurrentIndex(receiver ? 2 : 0);
        Spin();
        QImage img;
        auto shoot = [&img](CConfigCnx& d) {
            d.show();
            Spin();
            img = Photograph(d);
            return int(QDialog::Rejected);
        };
        if (receiver) {
            CReceiver::s_RunConfigCnx = shoot;
            if (CReceiver* page = pages->Receiver()) page->InterfaceButton(row)->click();
            CReceiver::s_RunConfigCnx = {};
        } else {
            CSenderParameters::s_RunConfigCnx = shoot;
            if (CSenderParameters* page = pages->SenderParameters()) page->InterfaceButton(row)->click();
            CSenderParameters::s_RunConfigCnx = {};
        }
        Spin();
        return img;
    }

    // The steps of the assistant: 0 the offer, 2 step 1 with two computers
    // chosen, 3 step 2 with the Receiver role chosen, 4 and 5 step 3 of the
    // sending and the receiving computer, kOnePcStep step 3 on one computer.
    // Each step is taken with the step's own buttons; a button that is
    // missing or a step that does not open gives no picture.
    static constexpr int kOnePcStep = 6;
    QImage Assistant(int step) {
        auto* run = new CGettingStarted(*dlg, [] {});
        run->Run();
        Spin();
        bool ok = true;
        auto click = [&ok](QWidget* d, const char* name) {
            auto* b = d ? d->findChild<QAbstractButton*>(name) : nullptr;
            if (b == nullptr || !b->isEnabled()) {
                std::fprintf(stderr, "the assistant's button %s is not there to press\n", name);
                ok = false;
                return;
            }
            b->click();
            Spin();
        };
        QDialog* shown = run->Offer();
        if (step >= 1) {
            click(run->Offer(), "IDOK");
            shown = run->Step1();
        }
        if (step == kOnePcStep) {
            click(run->Step1(), "IDC_GS1_ONE_PC");
            click(run->Step1(), "IDOK");
            shown = run->Sending();
        } else if (step >= 2) {
            click(run->Step1(), "IDC_GS1_TWO_PCS");
        }
        if (step >= 3 && step != kOnePcStep) {
            click(run->Step1(), "IDOK");
            shown = run->Step2();
            click(run->Step2(), step == 4 ? "IDC_GS2_SENDER" : "IDC_GS2_RECEIVER");
        }
        if (step == 4 || step == 5) {
            click(run->Step2(), "IDOK");
            shown =
                step == 4 ? static_cast<QDialog*>(run->Sending()) : static_cast<QDialog*>(run->Receiving());
        }
        QImage img = ok && shown && shown->isVisible() ? Grab(*shown) : QImage();
        if (shown) shown->reject();  // Quit: the run ends and changes nothing
        Spin();
        return img;
    }
};

namespace {

const std::vector<Scene<GeneratorStudio::World>>& AllScenes() {
    using W = GeneratorStudio::World;
    static const std::vector<Scene<W>> scenes = {
        {{"Gen-SenderParameters", "CSenderParameters"}, [](W& w) { return w.Tab(0); }},
        {{"Gen-ReceiverRows", "CReceiver"}, [](W& w) { return w.ReceiverRowsOfFirstTest(); }},
        {{"Gen-ConfigCnx", "CConfigCnx"}, [](W& w) { return w.AddressDialog(false, 0); }},
        {{"Gen-ConfigCnx-Receiver", "CConfigCnx"}, [](W& w) { return w.AddressDialog(true, 1); }},
        {{"Gen-IPv6PacketSize", "CIPv6PacketSizeDlg"},
         [](W&) {
             g_IPv6PromptCnx = 2;
             CIPv6PacketSizeDlg dlg;
             dlg.show();
             return Grab(dlg);
         }},
        {{"Gen-ParameterUnitary", "CParameterUnitary"},
         [](W&) {
             CParameterUnitary dlg(0, true);
             return OpenAndGrab(dlg);
         }},
        {{"Gen-ParameterUnitary-Receiver", "CParameterUnitary"},
         [](W&) {
             CParameterUnitary dlg(1, false);
             return OpenAndGrab(dlg);
         }},
        {{"Gen-ParameterAutomatic", "CParameterAutomatic"},
         [](W&) {
             CParameterAutomatic dlg;
             return OpenAndGrab(dlg);
         }},
        {{"Gen-LawEditor", "CSaisieLoiSecondEd"},
         [](W&) {
             CSaisieLoiSecondEd ed;
             ed.m_nSelectedLaw = 1;
             ed.m_nTableKind = LAW_TABLE_VOLUME;
             std::memcpy(ed.m_WorkingLaws, g_Context.VolumeLaws, sizeof ed.m_WorkingLaws);
             return OpenAndGrab(ed);
         }},
        {{"Gen-LawEditor-Theory", "CSaisieLoiSecondEd"},
         [](W&) {
             CSaisieLoiSecondEd ed;
             ed.m_nSelectedLaw = 0;
             ed.m_nTableKind = LAW_TABLE_START_TIME;
             std::memcpy(ed.m_WorkingLaws, g_Context.StartTimeLaws, sizeof ed.m_WorkingLaws);
             ed.open();
             Spin();
             ed.tabControl()->setCurrentIndex(1);
             Spin();
             QImage img = Grab(ed);
             static_cast<QDialog&>(ed).reject();
             return img;
         }},
        {{"Gen-ExportStatistics", "CExportSenderStats"},
         [](W&) {
             g_SenderExport.IsReceiver = 0;
             CExportSenderStats dlg;
             dlg.SetBlock(&g_SenderExport);
             dlg.OnInitDialog();
             return OpenAndGrab(dlg);
         }},
        {{"Gen-GeneralParameters", "CConfigDisplay"},
         [](W&) {
             CConfigDisplay dlg;
             return OpenAndGrab(dlg);
         }},
        {{"Gen-StackParameters", "CConfigTcpip"},
         [](W&) {
             CConfigTcpip dlg;
             return OpenAndGrab(dlg);
         }},
        {{"Gen-AutoComplete", "CConfigAutoComplete"},
         [](W& w) {
             AutoCompleteTargets targets;
             w.pages->FillAutoCompleteTargets(targets);
             CConfigAutoComplete dlg(targets);
             return OpenAndGrab(dlg);
         }},
        {{"Gen-FileDownloading", "CFileTransfer"},
         [](W&) {
             CFileTransfer dlg;
             return OpenAndGrab(dlg);
         }},
        {{"Gen-Assistant-Offer", "StartingModeSelection"}, [](W& w) { return w.Assistant(0); }},
        {{"Gen-Assistant-OneOrTwo", "CMonoOrMulti"}, [](W& w) { return w.Assistant(2); }},
        {{"Gen-Assistant-OnePc", "StartConnection"}, [](W& w) { return w.Assistant(W::kOnePcStep); }},
        {{"Gen-Assistant-Role", "RoleSelection"}, [](W& w) { return w.Assistant(3); }},
        {{"Gen-Assistant-Sending", "StartConnection"}, [](W& w) { return w.Assistant(4); }},
        {{"Gen-Assistant-Receiving", "ReceiveConnection"}, [](W& w) { return w.Assistant(5); }},
        {{"Gen-Forewarnings", "CForeWarnings"},
         [](W&) {
             CForeWarnings dlg;
             return OpenAndGrab(dlg);
         }},
        // With traffic from here on.
        {{"Gen-SenderStatistics", "CSenderStatistics"},
         [](W& w) {
             if (!w.RunTraffic()) return QImage();
             return w.Tab(1);
         }},
        {{"Gen-Receiver", "CReceiver"},
         [](W& w) {
             if (!w.RunTraffic()) return QImage();
             return w.Tab(2);
         }},
        {{"Gen-Throughput", "CThroughput"},
         [](W& w) {
             if (!w.RunTraffic()) return QImage();
             return w.Tab(3);
         }},
    };
    return scenes;
}

// Windows the guide shows no picture of, opened for the tests only.
const std::vector<Scene<GeneratorStudio::World>>& AllUnpicturedScenes() {
    using W = GeneratorStudio::World;
    static const std::vector<Scene<W>> scenes = {
        {{"Gen-About", "CAboutDlg"},
         [](W&) {
             CAboutDlg dlg;
             return OpenAndGrab(dlg);
         }},
        // A value the dialog refuses: a fixed data size of 0 bytes, red.
        {{"Gen-ParameterUnitary-Refused", "CParameterUnitary"},
         [](W&) {
             CParameterUnitary dlg(0, true);
             dlg.open();
             Spin();
             if (auto* size = dlg.findChild<CMyEdit*>("IDC_UNI_SIZE_FIXED")) {
                 size->setText(QStringLiteral("0"));
                 size->CheckRange();
             }
             Spin();
             QImage img = Grab(dlg);
             dlg.reject();
             Spin();
             return img;
         }},
    };
    return scenes;
}

}  // namespace

GeneratorStudio::GeneratorStudio(int port) : world_(std::make_unique<World>(port)) {}
GeneratorStudio::~GeneratorStudio() = default;

std::vector<SceneInfo> GeneratorStudio::Scenes() {
    return SceneInfos(AllScenes());
}

std::vector<SceneInfo> GeneratorStudio::UnpicturedScenes() {
    return SceneInfos(AllUnpicturedScenes());
}

void GeneratorStudio::SetInspector(std::function<void(QWidget&)> inspect) {
    photos::SetInspector(std::move(inspect));
}

QImage GeneratorStudio::Shoot(const std::string& scene) {
    if (QImage img = ShootScene(AllScenes(), scene, *world_); !img.isNull()) return img;
    return ShootScene(AllUnpicturedScenes(), scene, *world_);
}

}  // namespace nv::photos
