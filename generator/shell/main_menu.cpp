// Menu 128 of the main dialog: its items, the Edit relabelling that follows
// the tab, and the states of the items.
#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "generator/config/context_record.h"
#include "generator/pages/checks/readiness.h"
#include "generator/pages/connection/connection_edit_commands.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/shell/netvolley_dlg.h"
#include "generator/statistics/runtime_statistics.h"
#include "generator/controls/app_state.h"
#include "generator/controls/tab_ctrl.h"
#include "platform/ui/qtext.h"

namespace {

struct Item {
    int id;  // 0: separator
    const char* name;
    const char* text;
};

constexpr Item kConfigurationItems[] = {
    {ID_STACK_PARAMETERS, "ID_STACK_PARAMETERS", "&Stack Parameters "},
    {ID_GENERAL_PARAMETERS, "ID_GENERAL_PARAMETERS", "&General Parameters"},
    {ID_AUTOCOMPLETE, "ID_AUTOCOMPLETE", "&AutoComplete ..."},
};
constexpr Item kToolItems[] = {
    {ID_AUTOMATION_TOOL_INFO, "ID_AUTOMATION_TOOL_INFO", "Automation Tool, what for? ..."},
    {ID_OPEN_AUTOMATION_TOOL, "ID_OPEN_AUTOMATION_TOOL", "&Open the Automation Tool ..."},
    {ID_CLOSE_AUTOMATION_TOOL, "ID_CLOSE_AUTOMATION_TOOL", "&Close the Automation Tool"},
    {ID_BRING_AUTOMATION_TOOL_TO_TOP, "ID_BRING_AUTOMATION_TOOL_TO_TOP", "&Bring the Automation Tool to the Top"},
};
constexpr Item kHelpItems[] = {
    {ID_HELP, "ID_HELP", "Help"},
    {ID_FOREWARNINGS, "ID_FOREWARNINGS", "Forewarnings..."},
    {ID_GETTING_STARTED, "ID_GETTING_STARTED", "Getting Started (IPv4) ..."},
    {ID_APP_ABOUT, "ID_APP_ABOUT", "About Netvolley V2 Zentrel"},
};

// The File menu's items are named by the File commands; their numbers.
struct NamedId {
    const char* name;
    int id;
};
constexpr NamedId kFileIds[] = {{"ID_FILE_NEW", ID_FILE_NEW},         {"ID_FILE_OPEN", ID_FILE_OPEN},
                                {"ID_FILE_SAVE", ID_FILE_SAVE},       {"ID_FILE_SAVE_AS", ID_FILE_SAVE_AS},
                                {"ID_APP_EXIT", ID_APP_EXIT}};

// The command number of an item (0 for a separator, a sub-menu or an item
// without one).
int CommandIdOf(const QAction* a) {
    if (!a || a->isSeparator() || a->menu()) return 0;
    bool ok = false;
    const int id = a->data().toInt(&ok);
    if (ok && id != 0) return id;
    for (const NamedId& n : kFileIds)
        if (a->objectName() == n.name) return n.id;
    return 0;
}

// Every command item of a menu and its sub-menus with the number id.
void ForEachCommand(const QList<QAction*>& actions, int id, const std::function<void(QAction*)>& fn) {
    for (QAction* a : actions) {
        if (a->menu())
            ForEachCommand(a->menu()->actions(), id, fn);
        else if (CommandIdOf(a) == id)
            fn(a);
    }
}

QMenu* SubMenuAt(QMenu* menu, int pos) {
    const QList<QAction*> actions = menu->actions();
    return pos < actions.size() ? actions[pos]->menu() : nullptr;
}

bool Holds(QMenu* menu, int id) {
    bool found = false;
    ForEachCommand(menu->actions(), id, [&](QAction*) { found = true; });
    return found;
}

}  // namespace

void CNetvolleyDlg::BuildMenu() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName("IDR_MAIN_MENU");
    menuBar_->setGeometry(0, 0, width(), 22);
    auto addItems = [this](QMenu* menu, const auto* items, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (items[i].id == 0) {
                menu->addSeparator();
                continue;
            }
            // A screen reader reads the item's text: a blank at its end,
            // which nobody sees, is left out ("&Stack Parameters ").
            QString text = QString::fromLatin1(items[i].text);
            while (text.endsWith(QLatin1Char(' '))) text.chop(1);
            QAction* a = menu->addAction(text);
            a->setObjectName(items[i].name);
            a->setData(items[i].id);
            const int id = items[i].id;
            connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
            commands_[id] = a;
        }
    };
    fileMenu_ = menuBar_->addMenu("&File");
    fileMenu_->setObjectName("IDM_FILE");
    editMenu_ = menuBar_->addMenu("&Edit");
    editMenu_->setObjectName("IDM_EDIT");
    QMenu* addresses = editMenu_->addMenu("Addresses");
    addresses->setObjectName("IDM_EDIT_ADDRESSES");
    addItems(addresses, kEditAddressItems, std::size(kEditAddressItems));
    QMenu* protocol = editMenu_->addMenu("Protocol");
    protocol->setObjectName("IDM_EDIT_PROTOCOL");
    addItems(protocol, kEditProtocolItems, std::size(kEditProtocolItems));
    QMenu* port = editMenu_->addMenu("Port");
    port->setObjectName("IDM_EDIT_PORT");
    addItems(port, kEditPortItems, std::size(kEditPortItems));
    QMenu* configuration = menuBar_->addMenu("&Configuration");
    configuration->setObjectName("IDM_CONFIGURATION");
    addItems(configuration, kConfigurationItems, std::size(kConfigurationItems));
    QAction* download = menuBar_->addAction("File &Downloading");
    download->setObjectName("ID_FILE_DOWNLOADING");
    download->setData(ID_FILE_DOWNLOADING);
    connect(download, &QAction::triggered, this, [this] { RunCommand(ID_FILE_DOWNLOADING); });
    commands_[ID_FILE_DOWNLOADING] = download;
    QMenu* tool = menuBar_->addMenu("&Automation Tool");
    tool->setObjectName("IDM_AUTOMATION_TOOL");
    addItems(tool, kToolItems, std::size(kToolItems));
    QMenu* help = menuBar_->addMenu("&Help");
    help->setObjectName("IDM_HELP");
    addItems(help, kHelpItems, std::size(kHelpItems));

    // Each popup's states are set as it opens.
    for (QMenu* m : menuBar_->findChildren<QMenu*>())
        connect(m, &QMenu::aboutToShow, this, [this, m] { UpdateMainMenu(m, false, false, false); });
}

QAction* CNetvolleyDlg::MenuCommand(int id) const {
    auto it = commands_.find(id);
    if (it != commands_.end()) return it->second;
    QAction* found = nullptr;
    if (menuBar_) ForEachCommand(menuBar_->actions(), id, [&](QAction* a) { found = a; });
    return found;
}

void CNetvolleyDlg::SetCommandHandler(int id, std::function<void()> handler) { handlers_[id] = std::move(handler); }

// No sender connection runs, none of the SCTP rows (which have no thread)
// is started, and the starter does not run.
bool CNetvolleyDlg::IsSenderIdle() const {
    const bool starter = std::atomic_ref<uint8_t>(g_CnxThreadRunning).load(std::memory_order_relaxed) != 0;
    for (int i = 0; i < kStatCnxCount; ++i)
        if (g_RuntimeStatistics.Cnx[i].SctpStarted.load(std::memory_order_relaxed)) return false;
    return CountSenderCnxRunning() == 0 && !starter;
}

void CNetvolleyDlg::UpdateMainMenu(QMenu* popup, bool editFlag, bool receiverTab, bool tabChange) {
    if (!menuBar_) return;
    CNetvolleyAppData* app = TheAppData();
    const bool receiving = Page(PageSlot::Receiver) && Links().ReceiverIsReceiving();
    bool idle = true;
    if (Page(PageSlot::Receiver)) {
        for (int i = 0; i < kStatCnxCount && idle; ++i)
            if (g_RuntimeStatistics.Cnx[i].Running.load(std::memory_order_relaxed)) idle = false;
        if (receiving || std::atomic_ref<uint8_t>(g_CnxThreadRunning).load(std::memory_order_relaxed)) idle = false;
    }
    const QList<QAction*> top = menuBar_->actions();
    auto setTop = [&top](int pos, bool enabled) {
        if (pos < top.size()) top[pos]->setEnabled(enabled);
    };
    if (!popup) {
        const bool scenario = app && app->m_bScenarioMode.load();
        if (scenario) {
            // Only the automation tool's own menu (4) stays usable.
            for (int pos : {0, 1, 2, 3, 5}) setTop(pos, false);
        } else if (tabChange && editFlag) {
            setTop(1, EditEnabledOnTab(receiverTab));
            RelabelEdit(receiverTab);
            menuBar_->update();
            return;
        } else {
            if (tabChange) setTop(1, false);
            for (int pos : {0, 2, 3, 4, 5}) setTop(pos, true);
            if (app && app->m_nEnableMultipleInstance) {
                setTop(3, false);
                setTop(4, false);
            }
        }
    }
    SetCommandStates(popup, idle);
    menuBar_->update();
}

// Until start-up is over the Edit menu stays usable; then it is greyed on
// the receiver tab while the receiver part receives and on the sender tab
// while a sender connection is not idle or the starter runs.
bool CNetvolleyDlg::EditEnabledOnTab(bool receiverTab) const {
    if (!nv::controls::StartupFinished()) return true;
    if (receiverTab) return !(Page(PageSlot::Receiver) && Links().ReceiverIsReceiving());
    return IsSenderIdle();
}

void CNetvolleyDlg::UpdateEditMenuState() {
    if (!menuBar_ || !tab_ || !nv::controls::StartupFinished()) return;
    const CNetvolleyAppData* app = TheAppData();
    if (app && app->m_bScenarioMode.load()) return;  // the scenario greys the menus
    const int t = tab_->currentIndex();
    if (t != 0 && t != 2) return;  // greyed on a tab change, or as start-up left it
    QAction* edit = editMenu_->menuAction();
    const bool enabled = EditEnabledOnTab(t == 2);
    if (edit->isEnabled() == enabled) return;
    edit->setEnabled(enabled);
    menuBar_->update();
}

void CNetvolleyDlg::SetCommandStates(QMenu* popup, bool idle) {
    const QList<QAction*> actions = popup ? popup->actions() : menuBar_->actions();
    auto set = [&actions](int id, bool enabled) { ForEachCommand(actions, id, [enabled](QAction* a) { a->setEnabled(enabled); }); };
    if (popup && !actions.isEmpty() && CommandIdOf(actions.first()) == ID_FILE_NEW)
        for (QAction* a : actions) a->setEnabled(idle);
    set(ID_FILE_NEW, idle);
    set(ID_FILE_OPEN, idle);
    set(ID_FILE_SAVE, true);
    set(ID_FILE_SAVE_AS, true);
    set(ID_APP_EXIT, true);
    set(ID_GENERAL_PARAMETERS, idle);
    const bool receiving = Page(PageSlot::Receiver) && Links().ReceiverIsReceiving();
    set(ID_GETTING_STARTED, CountSenderCnxRunning() == 0 && !receiving);
    set(ID_STACK_PARAMETERS, g_WindowsVersionClass < 6);
    CNetvolleyAppData* app = TheAppData();
    const bool toolUsable = app && !app->m_nEnableMultipleInstance && app->m_bAutomationToolPathFound;
    const bool toolRegistered = app && app->m_hAutomationWnd.load() != 0;
    set(ID_OPEN_AUTOMATION_TOOL, toolUsable && !toolRegistered);
    set(ID_CLOSE_AUTOMATION_TOOL, toolUsable && toolRegistered);
    set(ID_BRING_AUTOMATION_TOOL_TO_TOP, toolUsable && toolRegistered);
}

// The labels of the three Edit sub-menus by position, and the port commands
// and the address command in the sub-menus that the layout puts them in.
void CNetvolleyDlg::RelabelEdit(bool receiverLayout) {
    const QList<QAction*> items = editMenu_->actions();
    if (items.size() < 3) return;
    static constexpr int kSender[3] = {206, 208, 207};
    static constexpr int kReceiver[3] = {210, 209, 211};
    for (int pos = 0; pos < 3; ++pos)
        items[pos]->setText(nv::FromCp1252(LoadStringText(receiverLayout ? kReceiver[pos] : kSender[pos])));
    QMenu* first = SubMenuAt(editMenu_, 0);
    QMenu* last = SubMenuAt(editMenu_, 2);
    if (!first || !last) return;
    QMenu* copyMenu = receiverLayout ? first : last;  // holds 32807 in the wrong layout
    QMenu* portMenu = receiverLayout ? last : first;
    if (!Holds(copyMenu, ID_COPY_IP_ADDRESS_TO_ALL)) return;
    // The port commands go in front of the address command, in their order,
    // then the address command moves to the emptied sub-menu.
    const QList<QAction*> ports = portMenu->actions();
    QAction* copy = copyMenu->actions().value(0);
    for (QAction* a : ports) {
        portMenu->removeAction(a);
        ForgetAccessibleItem(a);
        copyMenu->insertAction(copy, a);
    }
    copyMenu->removeAction(copy);
    ForgetAccessibleItem(copy);
    portMenu->addAction(copy);
    for (QMenu* m : {copyMenu, portMenu}) {
        QAccessibleEvent changed(m, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
}

// An item's accessible object belongs to the menu it was first seen in; an
// item that moves to another menu gets a new one there, so that assistive
// tools find it in its menu, at its place on the screen.
void CNetvolleyDlg::ForgetAccessibleItem(QAction* item) {
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(item))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
}

void CNetvolleyDlg::RunCommand(int id) {
    CNetvolleyAppData* app = TheAppData();
    SetBusy(true);
    if (app) app->m_bAssistantFromMenu = 0;
    if (id == ID_GETTING_STARTED) {
        if (app) {
            app->m_bAssistantFromMenu = 1;
            app->m_bSkipStartingAssistant = 0;
        }
        SetBusy(false);
        auto it = handlers_.find(id);
        if (it != handlers_.end() && it->second) it->second();
        SetBusy(false);
        return;
    }
    SetBusy(false);
    switch (id) {
        case ID_COPY_IP_ADDRESS_TO_ALL: OnCopyIPAddressToAll(); return;
        case ID_INCREASE_ALL_PORTS: OnIncreaseAllPorts(); return;
        case ID_DECREASE_ALL_PORTS: OnDecreaseAllPorts(); return;
        case ID_INCREASE_UDP_PORTS: OnIncreaseUDPPorts(); return;
        case ID_DECREASE_UDP_PORTS: OnDecreaseUDPPorts(); return;
        case ID_INCREASE_TCP_PORTS: OnIncreaseTCPPorts(); return;
        case ID_DECREASE_TCP_PORTS: OnDecreaseTCPPorts(); return;
        case ID_INCREASE_SCTP_PORTS: OnIncreaseSCTPPorts(); return;
        case ID_DECREASE_SCTP_PORTS: OnDecreaseSCTPPorts(); return;
        case ID_SELECT_SCTP_FOR_ALL: OnSelectSCTPForAll(); return;
        case ID_SELECT_UDP_FOR_ALL: OnSelectUDPForAll(); return;
        case ID_SELECT_TCP_FOR_ALL: OnSelectTCPForAll(); return;
        case ID_GENERAL_PARAMETERS: OnGeneralParameters(); return;
        case ID_FILE_DOWNLOADING: OnFileDownloading(); return;
        case ID_APP_ABOUT: OnAbout(); return;
        default: break;
    }
    auto it = handlers_.find(id);
    if (it != handlers_.end() && it->second) it->second();
}
