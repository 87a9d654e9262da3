/*
 * Main window of the tool. It builds the menus, toolbar, time bar and scenario-list dock, keeps
 * one QAction per command id, and hosts the part windows in an MDI area. A 250 ms timer recomputes
 * every action's state through CommandEnabling from CurrentFacts, asks hooks for run and generator
 * commands, and menus are corrected again as they open. A triggered action reaches RunCommand,
 * which handles frame-level commands itself, forwards run, results and generator commands to
 * hooks, and passes line commands to the active part's view. Entering Exec mode saves the active
 * pair's placements and tiles sender and receiver side by side; Edit mode puts them back.
 */
#include "tool/editor/frames/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>

#include "platform/log/trace.h"
#include "tool/editor/frames/about_dlg.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/frames/my_dialog_bar.h"
#include "tool/editor/results/results_pane.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/tool_hooks.h"
#include "tool/editor/tool_messages.h"
#include "tool/editor/frames/toolbar_icons.h"
#include "tool/resources/resource_ids.h"
#include "tool/resources/string_table.h"

// Set by the constructor, and cleared by the destructor only while it still points to that frame.
CMainFrame* g_MainFrame = nullptr;

namespace {

// Appended to the active root's text and searched for to remove it, so both places rely on this
// exact text.
constexpr const char* kActiveSuffix = " (Active Scenario)";

// Every function here reaches the application data through this, so each works even without an
// application object.
CAutomatonAppData& App() {
    if (CAutomatonAppData* app = TheAutomatonApp()) return *app;
    // Only when no application object exists (it becomes the application's data).
    static CAutomatonAppData* fallback = new CAutomatonAppData;
    return *fallback;
}

bool IsRunCommand(int id) {
    return id == ID_RUN || id == ID_GO || id == ID_STEP || id == ID_PAUSE || id == ID_STOP || id == ID_REWIND;
}
// Both ranges rely on contiguous ids: results from Clear Scenario to Save Sender, generator from
// Open to Bring to Top.
bool IsResultsCommand(int id) { return id >= ID_CLEAR_SCENARIO_RESULTS && id <= ID_SAVE_SENDER_RESULTS; }
bool IsGeneratorCommand(int id) { return id >= ID_GENERATOR_OPEN && id <= ID_GENERATOR_BRING_TO_TOP; }

// A part window's place inside the workspace: the workspace has no scroll
// bars, so a place that sticks out (the main window got smaller meanwhile)
// is moved in, and made smaller where it is larger than the workspace.
QRect InsideWorkspace(const QRect& placed, const QSize& area, const QSize& least) {
    // The size is clipped to the area first and then raised to least, so least wins when the area
    // is smaller. For example, 900x600 at (400,300) in a 1000x700 area gives 900x600 at (100,100).
    const QSize size = placed.size().boundedTo(area).expandedTo(least);
    // max(0, ...) keeps the clamp range valid when least makes the window wider than the area; the
    // window then sits at 0.
    const int x = std::clamp(placed.x(), 0, std::max(0, area.width() - size.width()));
    const int y = std::clamp(placed.y(), 0, std::max(0, area.height() - size.height()));
    return QRect(QPoint(x, y), size);
}

}  // namespace

// The frame registers itself first, then builds the status bar, menus, toolbar, time bar and dock
// in that order; the toolbar reuses the actions that CreateMenus made.
CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent), mdi_(new QMdiArea(this)) {
    g_MainFrame = this;
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QString::fromLatin1(kToolTitle));
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    // The default clock is the system clock; SetClock can replace it.
    clock_ = [] { return std::chrono::system_clock::now(); };

    mdi_->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(mdi_);
    // Activating another sub-window moves the active-scenario mark in the tree.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { MarkActiveScenario(); });
    // Watching the viewport's resizes lets Exec mode tile again when the bars change, not only
    // when the frame changes size.
    mdi_->viewport()->installEventFilter(this);

    // The status bar starts with the message pane alone.
    modePane_ = new QLabel(this);
    modePane_->setObjectName(QStringLiteral("ID_INDICATOR_MODE"));
    modePane_->setFixedWidth(60);
    QFont small = modePane_->font();
    small.setPixelSize(10);
    modePane_->setFont(small);
    modePane_->setText(ToolText(IDS_INDICATOR_MODE));
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(modePane_);
    ShowSinglePane();

    CreateMenus();
    CreateToolBar();
    CreateTimeBar();
    CreateScenarioList();

    // Created keeps ArrangeAgainForExec and the viewport filter from acting before the bars exist.
    Created = 1;
    clockTimer_.setParent(this);
    clockTimer_.setObjectName(QStringLiteral("IDT_CLOCK"));
    connect(&clockTimer_, &QTimer::timeout, this, [this] { RefreshClocks(); });
    clockTimer_.start(1000);
    idleTimer_.setParent(this);
    idleTimer_.setObjectName(QStringLiteral("IdleUpdate"));
    connect(&idleTimer_, &QTimer::timeout, this, [this] {
        // Skipped while a popup is open, so the timer does not overwrite what PrepareMenu set on
        // the open menu.
        if (!QApplication::activePopupWidget()) UpdateCommandUi();
    });
    idleTimer_.start(250);

    resize(kOpeningWidth, kOpeningHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Centres the opening size on the primary screen.
        move(s.x() + (s.width() - kOpeningWidth) / 2, s.y() + (s.height() - kOpeningHeight) / 2);
    }
    UpdateCommandUi();
}

CMainFrame::~CMainFrame() {
    // Timers stop and the filter is removed before the members go, so no callback reaches a frame
    // being destroyed.
    clockTimer_.stop();
    idleTimer_.stop();
    mdi_->viewport()->removeEventFilter(this);
    if (g_MainFrame == this) g_MainFrame = nullptr;
}

// --- creation ----------------------------------------------------------------

QAction* CMainFrame::AddCommand(QMenu* menu, int id, const char* name, const char* text, const QKeySequence& key) {
    auto* a = new QAction(QString::fromLatin1(text), this);
    a->setObjectName(QString::fromLatin1(name));
    a->setData(id);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // WindowShortcut lets the key work anywhere in the main window, part windows included.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    connect(a, &QAction::triggered, this, [this, id] {
        // The state is recomputed when the action triggers, because a shortcut can fire between
        // timer updates. Only commands decided here are blocked; hook-decided ones go on to
        // RunCommand.
        CommandState st = CommandEnabling(id, CurrentFacts());
        if (st.handled && !st.enabled) return;
        RunCommand(id);
    });
    // With a null menu the action still gets its shortcut by being added to the frame.
    if (menu) menu->addAction(a);
    addAction(a);
    // One action per id: a second AddCommand with the same id replaces the map entry.
    actions_[id] = a;
    return a;
}

namespace {

// The menu bar: each menu's title, object name and items. Id 0 is a
// separator; kRecentEntry the "Recent Scenarios" submenu.
constexpr int kRecentEntry = -1;

struct MenuItemDef {
    int id;
    const char* name;
    const char* text;
    QKeySequence key;
    bool checkable;
};

struct MenuDef {
    const char* title;
    const char* name;
    std::vector<MenuItemDef> items;
};

std::vector<MenuDef> MenuBarDefinition() {
    const QKeySequence none;
    const MenuItemDef sep{0, "", "", none, false};
    return {
        {"&File", "FileMenu",
         {{ID_FILE_NEW, "ID_FILE_NEW", "&New\tCtrl+N", QKeySequence(Qt::CTRL | Qt::Key_N), false},
          {ID_FILE_OPEN, "ID_FILE_OPEN", "&Open\tCtrl+O", QKeySequence(Qt::CTRL | Qt::Key_O), false},
          {ID_FILE_CLOSE, "ID_FILE_CLOSE", "&Close", none, false},
          {ID_FILE_SAVE, "ID_FILE_SAVE", "Save\tCtrl+S", QKeySequence(Qt::CTRL | Qt::Key_S), false},
          {ID_FILE_SAVE_AS, "ID_FILE_SAVE_AS", "Save As ...", none, false},
          {ID_FILE_CLOSE_ALL, "ID_FILE_CLOSE_ALL", "Close All ...", none, false},
          sep,
          {ID_EXPORT_TEXT, "ID_EXPORT_TEXT", "Export in a text file ...", none, false},
          sep,
          {kRecentEntry, "RecentMenu", "Recent Scenarios", none, false},
          sep,
          {ID_APP_EXIT, "ID_APP_EXIT", "E&xit", none, false}}},
        {"&View", "ViewMenu",
         {{ID_VIEW_TOOLBAR, "ID_VIEW_TOOLBAR", "&Toolbar", none, true},
          {ID_VIEW_STATUS_BAR, "ID_VIEW_STATUS_BAR", "&Status Bar", none, true},
          {ID_VIEW_SCENARIO_LIST, "ID_VIEW_SCENARIO_LIST", "Scenario List", none, true},
          sep,
          {ID_TIME_REFERENCE_OPTIONS, "ID_TIME_REFERENCE_OPTIONS", "Time Reference Options ...", none, false}}},
        {"&Edit", "EditMenu",
         {{ID_EDIT_CUT, "ID_EDIT_CUT", "Cu&t\tCtrl+X", QKeySequence(Qt::CTRL | Qt::Key_X), false},
          {ID_EDIT_COPY, "ID_EDIT_COPY", "&Copy\tCtrl+C", QKeySequence(Qt::CTRL | Qt::Key_C), false},
          {ID_PASTE_BEFORE, "ID_PASTE_BEFORE", "&Paste Before\tCtrl+B", QKeySequence(Qt::CTRL | Qt::Key_B), false},
          {ID_PASTE_AFTER, "ID_PASTE_AFTER", "P&aste After\tCtrl+A", QKeySequence(Qt::CTRL | Qt::Key_A), false},
          {ID_DELETE_LINES, "ID_DELETE_LINES", "Delete\tDel", QKeySequence(Qt::Key_Delete), false},
          sep,
          {ID_INSERT_BEFORE, "ID_INSERT_BEFORE", "Insert Before\tCtrl+I", QKeySequence(Qt::CTRL | Qt::Key_I), false},
          {ID_INSERT_AFTER, "ID_INSERT_AFTER", "Insert After\tCtrl+E", QKeySequence(Qt::CTRL | Qt::Key_E), false},
          {ID_MODIFY_COMMAND, "ID_MODIFY_COMMAND", "Modify Command Parameters\tCtrl+M",
           QKeySequence(Qt::CTRL | Qt::Key_M), false},
          sep,
          {ID_INCREASE_INDENT, "ID_INCREASE_INDENT", "Increase Indent\tTAB", QKeySequence(Qt::Key_Tab), false},
          {ID_DECREASE_INDENT, "ID_DECREASE_INDENT", "Decrease Indent\tShift+TAB",
           QKeySequence(Qt::SHIFT | Qt::Key_Backtab), false},
          sep,
          {ID_SHIFT_DATE_TIME, "ID_SHIFT_DATE_TIME", "Shift Date/Time\tShift + D", QKeySequence(Qt::SHIFT | Qt::Key_D),
           false}}},
        {"&Command", "CommandMenu",
         {{ID_REWIND, "ID_REWIND", "Rewind\tF7", QKeySequence(Qt::Key_F7), false},
          {ID_RUN, "ID_RUN", "Run\tF5", QKeySequence(Qt::Key_F5), false},
          {ID_STEP, "ID_STEP", "Step by step\tF11", QKeySequence(Qt::Key_F11), false},
          {ID_GO, "ID_GO", "Go\tF5", QKeySequence(Qt::Key_F5), false},
          {ID_PAUSE, "ID_PAUSE", "Pause\tF4", QKeySequence(Qt::Key_F4), false},
          {ID_STOP, "ID_STOP", "Stop\tF3", QKeySequence(Qt::Key_F3), false}}},
        {"&Trace", "TraceMenu",
         {{ID_CLEAR_SCENARIO_RESULTS, "ID_CLEAR_SCENARIO_RESULTS", "Clear Scenario Results", none, false},
          {ID_CLEAR_SENDER_RESULTS, "ID_CLEAR_SENDER_RESULTS", "Clear Sender Part Results", none, false},
          {ID_CLEAR_RECEIVER_RESULTS, "ID_CLEAR_RECEIVER_RESULTS", "Clear Receiver Part Results", none, false},
          sep,
          {ID_SAVE_SCENARIO_RESULTS, "ID_SAVE_SCENARIO_RESULTS", "Save Scenario Results", none, false},
          {ID_SAVE_SENDER_RESULTS, "ID_SAVE_SENDER_RESULTS", "Save Sender Part Results", none, false},
          {ID_SAVE_RECEIVER_RESULTS, "ID_SAVE_RECEIVER_RESULTS", "Save Receiver Part Results", none, false},
          sep,
          {ID_RESULTS_OPTIONS, "ID_RESULTS_OPTIONS", "Options ...", none, false}}},
        {"&Netvolley V2", "GeneratorMenu",
         {{ID_GENERATOR_OPEN, "ID_GENERATOR_OPEN", "&Open ...", none, false},
          {ID_GENERATOR_CLOSE, "ID_GENERATOR_CLOSE", "&Close", none, false},
          {ID_GENERATOR_BRING_TO_TOP, "ID_GENERATOR_BRING_TO_TOP", "&Bring to the top", none, false}}},
        {"&Window", "WindowMenu",
         {{ID_WINDOW_CASCADE, "ID_WINDOW_CASCADE", "&Cascade", none, false},
          {ID_WINDOW_TILE_HORZ, "ID_WINDOW_TILE_HORZ", "&Tile Horizontal", none, false},
          {ID_WINDOW_TILE_VERT, "ID_WINDOW_TILE_VERT", "&Tile Vertical", none, false},
          {ID_WINDOW_ARRANGE, "ID_WINDOW_ARRANGE", "&Arrange Icons", none, false}}},
        {"&Help", "HelpMenu", {{ID_APP_ABOUT, "ID_APP_ABOUT", "&About Automation Tool...", none, false}}},
    };
}

}  // namespace

void CMainFrame::CreateMenus() {
    for (const MenuDef& def : MenuBarDefinition()) {
        QMenu* m = menuBar()->addMenu(QString::fromLatin1(def.title));
        m->setObjectName(QString::fromLatin1(def.name));
        connect(m, &QMenu::aboutToShow, this, [this, m] { PrepareMenu(m); });
        // Deferred until the menu has closed, so the timer's states then replace the overrides
        // PrepareMenu set while the menu was open.
        connect(m, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { UpdateCommandUi(); }); });
        menus_.push_back(m);
        for (const MenuItemDef& item : def.items) {
            if (item.id == 0) {
                m->addSeparator();
            } else if (item.id == kRecentEntry) {
                // The submenu has no entry in actions_, and PrepareMenu reports it with id 0.
                recentMenu_ = m->addMenu(QString::fromLatin1(item.text));
                recentMenu_->setObjectName(QString::fromLatin1(item.name));
            } else {
                AddCommand(m, item.id, item.name, item.text, item.key)->setCheckable(item.checkable);
            }
        }
    }
    RefreshRecentMenu();
}

void CMainFrame::CreateToolBar() {
    toolBar_ = new QToolBar(QStringLiteral("Toolbar"), this);
    toolBar_->setObjectName(QStringLiteral("IDR_MAINFRAME"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(16, 16));
    // A 0 entry becomes a separator; every other id must already have an action from CreateMenus,
    // since Action returns null otherwise.
    const int buttons[] = {ID_FILE_NEW,     ID_FILE_OPEN,       ID_FILE_SAVE,       0,
                           ID_EDIT_CUT,     ID_EDIT_COPY,       ID_PASTE_BEFORE,    ID_PASTE_AFTER,
                           ID_DELETE_LINES, 0,                  ID_INSERT_BEFORE,   ID_INSERT_AFTER,
                           ID_MODIFY_COMMAND, ID_INCREASE_INDENT, ID_DECREASE_INDENT, 0,
                           ID_REWIND,       ID_RUN,             ID_STEP,            ID_GO,
                           ID_PAUSE,        ID_STOP};
    const bool themeIcons = PreferThemeToolbarIcons();
    for (int id : buttons) {
        if (id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        // For example, the menu text "Cu&t\tCtrl+X" yields the button text "Cut".
        QAction* a = Action(id);
        // The button's text (what a screen reader names it by) is the menu
        // text without its shortcut column and mnemonic.
        a->setIconText(a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).trimmed());
        a->setIcon(ToolbarIcon(id, themeIcons));
        a->setToolTip(ToolbarTip(id));
        toolBar_->addAction(a);
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
}

void CMainFrame::CreateTimeBar() {
    timeBand_ = new QToolBar(QStringLiteral("Time bar"), this);
    timeBand_->setObjectName(QStringLiteral("TimeBarBand"));
    timeBand_->setMovable(false);
    timeBand_->setFloatable(false);
    timeBar_ = new CMyDialogBar(timeBand_);
    timeBand_->addWidget(timeBar_);
    // The break puts the time bar on its own row below the toolbar.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, timeBand_);
    connect(timeBar_->EditModeButton(), &QPushButton::clicked, this, [this] { OnEditMode(); });
    connect(timeBar_->ExecModeButton(), &QPushButton::clicked, this, [this] { OnExecMode(); });
    // The buttons take no focus (a part's list keeps Tab for its indents):
    // their keys, F8 and Shift+F8, work where the buttons are enabled.
    AddCommand(nullptr, IDC_EXEC_MODE, "IDC_EXEC_MODE_KEY", "Exec Mode", QKeySequence(Qt::Key_F8));
    AddCommand(nullptr, IDC_EDIT_MODE, "IDC_EDIT_MODE_KEY", "Edit Mode",
               QKeySequence(Qt::SHIFT | Qt::Key_F8));
    // The tooltips name the keys registered just above.
    timeBar_->ExecModeButton()->setToolTip(QStringLiteral("Exec Mode (F8)"));
    timeBar_->EditModeButton()->setToolTip(QStringLiteral("Edit Mode (Shift+F8)"));
    RefreshClocks();
}

void CMainFrame::CreateScenarioList() {
    scenarioBar_ = new QDockWidget(QStringLiteral("Scenario list"), this);
    scenarioBar_->setObjectName(QStringLiteral("IDW_SCENARIO_LIST"));
    scenarioBar_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    scenarioBar_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable);
    tree_ = new QTreeWidget(scenarioBar_);
    tree_->setObjectName(QStringLiteral("IDC_SCENARIO_TREE"));
    tree_->setAccessibleName(scenarioBar_->windowTitle());
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setFrameShadow(QFrame::Sunken);
    scenarioBar_->setWidget(tree_);
    addDockWidget(Qt::LeftDockWidgetArea, scenarioBar_);
    // Wide enough for a scenario's name marked active, in bold, under its
    // root's branch.
    QFont bold = tree_->font();
    bold.setBold(true);
    const int marked = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Scenario10") + QLatin1String(kActiveSuffix));
    // The width is at least 200 pixels, otherwise the marked text plus one indentation, both frame
    // borders and 12 more.
    resizeDocks({scenarioBar_}, {std::max(200, marked + tree_->indentation() + 2 * tree_->frameWidth() + 12)},
                Qt::Horizontal);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnTreeClicked(item); });
}

// --- parts -------------------------------------------------------------------

QAction* CMainFrame::Action(int id) const {
    // Returns null for an id that has no action.
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* CMainFrame::MenuAt(int position) const {
    return position >= 0 && position < static_cast<int>(menus_.size()) ? menus_[static_cast<std::size_t>(position)]
                                                                        : nullptr;
}

// Null when no sub-window is active or the current one is not a part window.
CSplitterFrame* CMainFrame::ActivePart() const { return qobject_cast<CSplitterFrame*>(mdi_->currentSubWindow()); }

std::vector<CSplitterFrame*> CMainFrame::PartFrames() const {
    std::vector<CSplitterFrame*> out;
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (auto* f = qobject_cast<CSplitterFrame*>(w)) out.push_back(f);
    return out;
}

// Each open scenario is one top-level item of the tree.
int CMainFrame::OpenScenarioCount() const { return tree_ ? tree_->topLevelItemCount() : 0; }

CSplitterFrame* CMainFrame::PartOfRoot(QTreeWidgetItem* root, bool sender) {
    if (!root) return nullptr;
    // Child 0 of a root is the sender part and child 1 the receiver; each item stores its part
    // frame as a QObject in the user role.
    QTreeWidgetItem* child = root->child(sender ? 0 : 1);
    return child ? qobject_cast<CSplitterFrame*>(child->data(0, Qt::UserRole).value<QObject*>()) : nullptr;
}

// --- active scenario ------------------------------------------------------------

void CMainFrame::MarkActiveScenario() {
    CAutomatonAppData& app = App();
    // Nothing is marked while the tool or a scenario is closing, so the tree's items are not
    // touched during teardown.
    if (!tree_ || app.Closing.load() || ScenarioCloseInProgress()) return;
    CSplitterFrame* part = ActivePart();
    if (!part) return;
    QTreeWidgetItem* root = part->ScenarioItem;
    bool chosen = false;
    // The old mark is removed only when the active part belongs to a root other than the marked
    // one.
    if (tree_->topLevelItemCount() > 0 && root && root != app.ActiveScenarioItem) {
        if (QTreeWidgetItem* previous = app.ActiveScenarioItem) {
            QString text = previous->text(0);
            const int at = text.indexOf(QLatin1String(kActiveSuffix));
            if (at >= 0) previous->setText(0, text.left(at));
            QFont f = previous->font(0);
            f.setBold(false);
            previous->setFont(0, f);
        }
        chosen = true;
    }
    // The mark is added only when a new root was chosen above and does not already carry it, so
    // activating the other part of the same scenario changes nothing.
    if (!root || root->text(0).contains(QStringLiteral("(Active Scenario)")) || !chosen) return;
    root->setText(0, root->text(0) + QLatin1String(kActiveSuffix));
    QFont f = root->font(0);
    f.setBold(true);
    root->setFont(0, f);
    // ActiveScenarioItem is the one marked root, updated only when a new mark is set.
    app.ActiveScenarioItem = root;
}

void CMainFrame::OnTreeClicked(QTreeWidgetItem* item) {
    // Roots have children and are ignored; only part entries activate a window.
    if (!item || item->childCount() > 0) return;
    auto* part = qobject_cast<CSplitterFrame*>(item->data(0, Qt::UserRole).value<QObject*>());
    if (!part) return;
    // A minimised part is restored first so that activation shows it.
    if (part->isMinimized()) part->showNormal();
    mdi_->setActiveSubWindow(part);
    part->raise();
}

// --- status bar and clocks --------------------------------------------------------

void CMainFrame::ShowSinglePane() { modePane_->hide(); }

void CMainFrame::ShowModePane(const QString& text) {
    modePane_->setText(text);
    // The pane's 60 pixels, or what its text needs in its font.
    modePane_->setFixedWidth(std::max(60, modePane_->sizeHint().width()));
    modePane_->show();
}

void CMainFrame::SetClock(Clock clock) {
    // An empty clock falls back to the system clock, so clock_ can always be called.
    clock_ = clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); });
    RefreshClocks();
}

void CMainFrame::RefreshClocks() {
    if (timeBar_) timeBar_->ShowTime(clock_());
}

// --- bars --------------------------------------------------------------------------

void CMainFrame::ToggleToolbar() {
    // ToolbarHidden toggles the toolbar and the time bar together; the View menu's check follows
    // the time bar's visibility.
    if (ToolbarHidden == 0) {
        toolBar_->hide();
        timeBand_->hide();
        ToolbarHidden = 1;
    } else {
        timeBand_->show();
        toolBar_->show();
        ToolbarHidden = 0;
    }
    // In Exec mode the bars change the area's height, so the pair is tiled again.
    ArrangeAgainForExec();
}

void CMainFrame::ToggleStatusBar() {
    // Shows the status bar when hidden and hides it when shown.
    statusBar()->setVisible(statusBar()->isHidden());
    ArrangeAgainForExec();
}

void CMainFrame::ToggleScenarioList() {
    // ScenarioListShown records the user's choice so OnEditMode can bring the list back after Exec
    // mode hid it.
    ScenarioListShown = scenarioBar_->isHidden() ? 1 : 0;
    scenarioBar_->setVisible(ScenarioListShown != 0);
}

void CMainFrame::ArrangeAgainForExec() {
    // Acts only in Exec mode after construction; Horizontal selects the tiling last used.
    if (!Created || App().InEditMode()) return;
    // Activating the layout first lets the viewport take its new size before it is measured.
    if (layout()) layout()->activate();
    if (Horizontal)
        TileRunningPairStacked();
    else
        TileRunningPairSideBySide();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ArrangeAgainForExec();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // The MDI area changes size with the frame and its bars.
    if (watched == mdi_->viewport() && event->type() == QEvent::Resize && Created && !App().InEditMode() &&
        ActivePart())
        QTimer::singleShot(0, this, [this] { ArrangeAgainForExec(); });
    return QMainWindow::eventFilter(watched, event);
}

// --- Exec and Edit mode ------------------------------------------------------------

int CMainFrame::ArrangeWidth() const { return width(); }

int CMainFrame::ArrangeHeight() const { return mdi_->viewport()->height(); }

void CMainFrame::SetRowsOf(CSplitterFrame* frame, double share) {
    const int h = frame->height();
    // For example, share 0.5 on a 401-pixel frame gives 200 to the upper row and 201 to the lower
    // one.
    const int upper = static_cast<int>(share * h);
    frame->SetRows(upper, h - upper);
}

void CMainFrame::OnExecMode() {
    CAutomatonAppData& app = App();
    if (!app.InEditMode()) return;
    // The marked scenario's sender is the default. If the active window is that sender's other
    // part, the active window is kept; otherwise the sender is activated.
    CSplitterFrame* part = PartOfRoot(app.ActiveScenarioItem, true);
    CSplitterFrame* active = ActivePart();
    if (!part) return;
    if (active && part == active->OtherPart) {
        part = active;
    } else if (part != active) {
        mdi_->setActiveSubWindow(part);
    }
    // The scenario list is hidden in Exec mode, and ScenarioListShown brings it back later.
    scenarioBar_->hide();
    // Cleared so the arranging call picks the part just activated; it is set only after the
    // placements are saved.
    ExecPartFrame = nullptr;
    ArrangeRunningPairSideBySide(true);
    ExecPartFrame = part;
    app.EditMode.store(0);
    ShowSinglePane();
    ShowModePane(QStringLiteral("  Exec Mode"));
    WriteTrace(TRACE_DETAIL, "Exec Mode");
}

void CMainFrame::ArrangeRunningPairSideBySide(bool firstEntry) {
    CSplitterFrame* p = ExecPartFrame ? ExecPartFrame : ActivePart();
    CSplitterFrame* q = p ? p->OtherPart : nullptr;
    // Nothing happens when either part of the pair is missing.
    if (!p || !q) return;
    if (firstEntry) {
        // Only the first entry records the Edit-mode placements, so tiling again in Exec mode does
        // not overwrite them.
        SavedActiveMaximized = p->isMaximized();
        SavedActivePlacement = p->isMaximized() || p->isMinimized() ? QRect(p->pos(), p->size()) : p->geometry();
        SavedOtherPlacement = q->geometry();
    }
    for (CSplitterFrame* f : {p, q})
        if (f->isMinimized() || f->isMaximized()) f->showNormal();
    App().EditMode.store(0);
    const int w = ArrangeWidth();
    const int a = ArrangeHeight();

    p->SetSystemMenu(false);
    // Each part is placed while the other one is active, and p ends as the active window.
    mdi_->setActiveSubWindow(q);
    // The left window is half the width less 13 pixels, and the right one starts there and ends 13
    // pixels short of the width. For example, width 1000 gives 487 pixels at x 0 and 500 pixels at
    // x 487.
    if (!p->PlaceAt(QRect(0, 0, w / 2 - 13, a), false))
        WriteTrace(TRACE_ERROR, "Can't place Active window for running mode");
    SetRowsOf(p, 0.5);
    q->SetSystemMenu(false);
    mdi_->setActiveSubWindow(p);
    if (!q->PlaceAt(QRect(w / 2 - 13, 0, (w - 13) - (w / 2 - 13), a), false))
        WriteTrace(TRACE_ERROR, "Can't place brother of Active window for running mode");
    SetRowsOf(q, 0.5);
    q->raise();
    p->raise();

    if (firstEntry) {
        for (CSplitterFrame* f : {p, q}) {
            CChildView* v = f->View();
            v->SetPlaceholderText(kPlaceholderTextEnd);
            v->ClearSelection();
            v->SetCurrentLine(0);
        }
    }
    for (CSplitterFrame* f : {p, q}) {
        // RunPlacement records where each window sits in Exec mode, and RunPlaced says it is set.
        f->RunPlacement = f->geometry();
        f->RunPlaced = 1;
    }
}

void CMainFrame::TileRunningPairSideBySide() {
    CSplitterFrame* p = ActivePart();
    if (!p || !p->OtherPart) return;
    // Both parts are told a side-by-side move is coming before they are moved.
    p->SideBySideMoveExpected = p->OtherPart->SideBySideMoveExpected = 1;
    ArrangeRunningPairSideBySide(false);
    Horizontal = 0;
}

void CMainFrame::TileRunningPairStacked() {
    CSplitterFrame* p = ActivePart();
    CSplitterFrame* q = p ? p->OtherPart : nullptr;
    if (!p || !q) return;
    Horizontal = 1;
    const int w = ArrangeWidth();
    const int a = ArrangeHeight();
    if (!p->PlaceAt(QRect(0, 0, w - 13, a / 2), true))
        WriteTrace(TRACE_ERROR, "Can't tile hor Active window for running mode");
    // For example, an area 800 high gives each window 400 pixels and an upper row of 400 / 2 - 20
    // = 180.
    int upper = (a / 2) / 2 - 20;
    p->SetRows(upper, p->height() - upper);
    // The lower window takes a - a / 2, so the extra pixel of an odd height goes to it.
    if (!q->PlaceAt(QRect(0, a / 2, w - 13, a - a / 2), true))
        WriteTrace(TRACE_ERROR, "Can't tile hor brother of Active window for running mode");
    upper = (a - a / 2) / 2 - 20;
    q->SetRows(upper, q->height() - upper);
    for (CSplitterFrame* f : {p, q}) {
        f->RunPlacement = f->geometry();
        f->RunPlaced = 1;
    }
}

void CMainFrame::OnEditMode() {
    CAutomatonAppData& app = App();
    if (app.InEditMode()) return;
    // The list comes back only when the user had it shown.
    if (ScenarioListShown) scenarioBar_->show();
    // This runs before ExecPartFrame is cleared, because it finds the saved pair through it.
    RestoreEditPlacement();
    app.EditMode.store(1);
    if (CSplitterFrame* p = ActivePart()) {
        SetPartFrameTitle(p, kTitleNone);
        SetPartFrameTitle(p->OtherPart, kTitleNone);
    }
    ExecPartFrame = nullptr;
    ShowModePane(QStringLiteral("   Edit Mode"));
    WriteTrace(TRACE_DETAIL, "Edit Mode");
}

void CMainFrame::RestoreEditPlacement() {
    // The saved placements belong to the part window that was active when
    // Exec mode began, and to its other part.
    CSplitterFrame* p = ExecPartFrame ? ExecPartFrame : ActivePart();
    CSplitterFrame* q = p ? p->OtherPart : nullptr;
    if (p && q) {
        for (CSplitterFrame* f : {p, q}) f->RunPlaced = 0;
        // The workspace as Edit mode has it, with the scenario list back.
        if (layout()) layout()->activate();
        const QSize area = mdi_->viewport()->size();
        // Saved placements are pulled inside the current area, which may have shrunk during Exec
        // mode.
        p->PlaceAt(InsideWorkspace(SavedActivePlacement, area, p->minimumSize()), false);
        q->PlaceAt(InsideWorkspace(SavedOtherPlacement, area, q->minimumSize()), false);
        p->SetSystemMenu(true);
        mdi_->setActiveSubWindow(q);
        // Edit mode gives each command list 70% of its window's height.
        SetRowsOf(p, 0.7);
        q->SetSystemMenu(true);
        SetRowsOf(q, 0.7);
        mdi_->setActiveSubWindow(p);
        for (CSplitterFrame* f : {p, q}) {
            f->View()->ClearMarker();
            f->View()->ResetPlaceholderText();
        }
    }
    // Horizontal is reset so the next Exec entry tiles side by side.
    Horizontal = 0;
}

// --- commands -----------------------------------------------------------------------

CommandFacts CMainFrame::CurrentFacts() const {
    const CAutomatonAppData& app = App();
    CommandFacts f;
    f.openScenarios = OpenScenarioCount();
    f.runState = app.RunStateValue.load();
    f.edit = app.InEditMode();
    f.copyBufferState = app.CopyBufferState;
    // The toolbar counts as visible by the time bar's state, since both are toggled together.
    f.toolbarVisible = !timeBand_->isHidden();
    f.statusBarVisible = !statusBar()->isHidden();
    f.scenarioListVisible = !scenarioBar_->isHidden();
    CSplitterFrame* p = ActivePart();
    // With no active part the part facts keep their defaults: command pane active, no selection,
    // one line.
    if (!p) return f;
    CChildView* v = p->View();
    f.activeIsSender = p->IsSenderPart != 0;
    QWidget* focus = QApplication::focusWidget();
    // The command pane counts as active unless focus is inside the results pane.
    f.commandPaneActive = !(focus && p->Results()->isAncestorOf(focus));
    f.selectedLines = static_cast<int>(v->SelectedLines().size());
    f.lines = v->LineCount();
    // Constness is cast away only to call CopyBufferOf, whose result is only tested for emptiness.
    f.copyBufferHasLines = !const_cast<CAutomatonAppData&>(app).CopyBufferOf(v->PartKind()).empty();
    f.hasDateWait = v->HasDateTimeWait();
    // The active part and its other part are sorted into sender and receiver; a missing other part
    // leaves its side's results at zero.
    CSplitterFrame* sender = p->IsSenderPart ? p : p->OtherPart;
    CSplitterFrame* receiver = p->IsSenderPart ? p->OtherPart : p;
    if (sender) {
        f.senderResults = sender->Results()->ResultLineCount();
        f.senderPartFinished = sender->View()->PartFinished.load() != 0;
        f.senderResultsFinished = sender->Results()->ResultsFinished();
    }
    if (receiver) {
        f.receiverResults = receiver->Results()->ResultLineCount();
        f.receiverPartFinished = receiver->View()->PartFinished.load() != 0;
        f.receiverResultsFinished = receiver->Results()->ResultsFinished();
    }
    return f;
}

void CMainFrame::UpdateCommandUi() {
    const CommandFacts facts = CurrentFacts();
    for (auto& [id, action] : actions_) {
        CommandState st = CommandEnabling(id, facts);
        bool enabled = st.enabled;
        // Commands not decided here take their state from the hook for their kind.
        if (!st.handled && IsRunCommand(id)) enabled = Hooks().RunCommandEnabled(id);
        if (!st.handled && IsGeneratorCommand(id)) enabled = Hooks().GeneratorCommandEnabled(id);
        // Pause and Go must pass both the rule here and the hook.
        if (st.handled && (id == ID_PAUSE || id == ID_GO) && enabled) enabled = Hooks().RunCommandEnabled(id);
        action->setEnabled(enabled);
        if (st.checkable) action->setChecked(st.checked);
    }
    timeBar_->EditModeButton()->setEnabled(CommandEnabling(IDC_EDIT_MODE, facts).enabled);
    timeBar_->ExecModeButton()->setEnabled(CommandEnabling(IDC_EXEC_MODE, facts).enabled);
    // Recent entries are always enabled; their handler checks the mode and idle state itself.
    for (QAction* a : recentMenu_->actions()) a->setEnabled(true);
    recentMenu_->menuAction()->setEnabled(true);
}

void CMainFrame::PrepareMenu(QMenu* menu) {
    // The recent submenu gets no override.
    if (menu == recentMenu_) return;
    // Refreshed first so the overrides start from current states.
    UpdateCommandUi();
    std::vector<MenuItemState> items;
    const QList<QAction*> entries = menu->actions();
    std::vector<QAction*> shown;
    for (QAction* a : entries) {
        if (a->isSeparator()) continue;
        // Separators are skipped, so items and shown share indices; a submenu entry gets id 0.
        items.push_back(MenuItemState{a->menu() ? 0 : a->data().toInt(), a->isEnabled()});
        shown.push_back(a);
    }
    const CAutomatonAppData& app = App();
    // The File override is tried first; when the menu is neither File nor Window, the states from
    // UpdateCommandUi stand.
    if (!ApplyFileMenuOverride(items, app.InEditMode(), app.IsIdle(), OpenScenarioCount()) &&
        !ApplyWindowMenuOverride(items, app.InEditMode()))
        return;
    for (std::size_t i = 0; i < items.size(); ++i) shown[i]->setEnabled(items[i].enabled);
}

void CMainFrame::RefreshRecentMenu() {
    recentMenu_->clear();
    const std::vector<std::string> entries = RecentScenarios();
    int n = 0;
    for (const std::string& path : entries) {
        const int id = ID_FILE_MRU_FILE1 + n;
        // Entries are numbered from 1 with a mnemonic, and their ids continue from
        // ID_FILE_MRU_FILE1.
        QAction* a = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(QString::fromStdString(path)));
        a->setObjectName(QStringLiteral("ID_FILE_MRU_FILE%1").arg(n));
        a->setData(id);
        // The lambda holds its own copy of the path, so it stays valid after entries is gone.
        connect(a, &QAction::triggered, this, [path] {
            if (!App().InEditMode() || !App().IsIdle()) return;
            OpenDocumentFile(path);
        });
    }
    recentMenu_->menuAction()->setVisible(true);
}

void CMainFrame::RunCommand(int id) {
    CSplitterFrame* part = ActivePart();
    CChildView* view = part ? part->View() : nullptr;
    switch (id) {
        case ID_FILE_NEW: NewScenario(); return;
        case ID_FILE_OPEN: OnOpenScenario(); return;
        case ID_FILE_CLOSE: CloseScenario(); return;
        case ID_FILE_SAVE: SaveScenario(); return;
        case ID_FILE_SAVE_AS: OnSaveScenarioAs(); return;
        case ID_FILE_CLOSE_ALL: OnCloseAllScenarios(); return;
        // close() goes through closeEvent and its confirmation.
        case ID_APP_EXIT: close(); return;
        case ID_VIEW_TOOLBAR: ToggleToolbar(); return;
        case ID_VIEW_STATUS_BAR: ToggleStatusBar(); return;
        case ID_VIEW_SCENARIO_LIST: ToggleScenarioList(); return;
        case ID_TIME_REFERENCE_OPTIONS: OnTimeReferenceOptions(); return;
        case ID_SHIFT_DATE_TIME: OnShiftDateTime(); return;
        case ID_WINDOW_CASCADE: CascadeParts(); return;
        case ID_WINDOW_TILE_HORZ: OnTileHorizontal(); return;
        case ID_WINDOW_TILE_VERT: OnTileVertical(); return;
        case ID_WINDOW_ARRANGE: ArrangeIcons(); return;
        case ID_APP_ABOUT: {
            auto* about = new CAboutDlg(this);
            about->setAttribute(Qt::WA_DeleteOnClose);
            about->open();
            return;
        }
        case IDC_EDIT_MODE: OnEditMode(); return;
        case IDC_EXEC_MODE: OnExecMode(); return;
        default: break;
    }
    // Commands the switch did not take go to hooks by id range, then line commands go to the
    // active view; with no view they do nothing.
    if (IsRunCommand(id)) {
        Hooks().RunCommand(id);
        return;
    }
    if (IsResultsCommand(id)) {
        Hooks().ResultsCommand(id);
        return;
    }
    if (IsGeneratorCommand(id)) {
        Hooks().GeneratorCommand(id);
        return;
    }
    if (!view) return;
    switch (id) {
        case ID_EDIT_CUT: view->OnCutLines(); break;
        case ID_EDIT_COPY: view->OnCopyLines(); break;
        case ID_PASTE_BEFORE: view->OnPasteBefore(); break;
        case ID_PASTE_AFTER: view->OnPasteAfter(); break;
        case ID_DELETE_LINES: view->OnDeleteLines(); break;
        case ID_INSERT_BEFORE: view->OnInsertBefore(); break;
        case ID_INSERT_AFTER: view->OnInsertAfter(); break;
        case ID_MODIFY_COMMAND: view->OnModifyCommand(); break;
        case ID_INCREASE_INDENT: view->OnIncreaseIndent(); break;
        case ID_DECREASE_INDENT: view->OnDecreaseIndent(); break;
        case ID_EXPORT_TEXT: view->OnExportText(); break;
        default: break;
    }
}

void CMainFrame::ArrangeIcons() {
    // Minimised part windows in a row along the bottom of the area.
    int x = 0;
    const int bottom = mdi_->viewport()->height();
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (!w->isMinimized()) continue;
        // Each minimised window sits on the bottom edge, placed left to right by width.
        w->move(x, bottom - w->height());
        x += w->width();
    }
}

void CMainFrame::CascadeParts() {
    // From the back to the front, each a title bar lower and to the right of
    // the one behind it, all at the size a part window opens with (they
    // cannot be resized by hand): the stair starts again at the top left
    // when the next one would leave the area.
    const QSize area = mdi_->viewport()->size();
    // The size a part window opens with, never larger than the area.
    const QSize size = PartWindowSize(area).boundedTo(area);
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    QPoint at(0, 0);
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::StackingOrder)) {
        if (w->isHidden() || w->isMinimized()) continue;
        if (w->isMaximized()) w->showNormal();
        // For example, with a 20-pixel title bar, an area 600 high and windows 500 high, the sixth
        // window sits at y 100 and the seventh would reach 620, so it restarts at 0.
        if (at.x() + size.width() > area.width() || at.y() + size.height() > area.height()) at = QPoint(0, 0);
        w->setGeometry(QRect(at, size));
        // Raising in stacking order keeps the back-to-front order, with the front window ending on
        // top.
        w->raise();
        at += QPoint(step, step);
    }
}

// --- requests from outside ------------------------------------------------------------

void CMainFrame::OnStopRequested() {
    WriteTrace(TRACE_EVENT, "Stop requested");
    // The scenario is stopped before the generator is closed.
    Hooks().StopScenario();
    Hooks().GeneratorCommand(ID_GENERATOR_CLOSE);
}

void CMainFrame::OnLaunchRequested() {
    WriteTrace(TRACE_EVENT, "Launch requested");
    CAutomatonAppData& app = App();
    bool opened = false;
    // The run starts only when the scenario opened, and command-line mode ends once the run has
    // been started.
    if (app.OpenScenario) opened = OpenScenarioPath(app.ScenarioToOpen);
    if (app.StartRun && opened) {
        OnExecMode();
        Hooks().RunScenario();
        app.CommandLineMode.store(0);
    }
}

void CMainFrame::PostLaunchRequest() {
    // Queued so the launch runs from the event loop after the current event has finished.
    QMetaObject::invokeMethod(this, [this] { OnLaunchRequested(); }, Qt::QueuedConnection);
}

void CMainFrame::BringToTop() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

// --- close sequence ---------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event) {
    CAutomatonAppData& app = App();
    // Whether a run is active picks the question's text and whether the scenario is stopped before
    // closing.
    const bool running = !app.IsIdle();
    // When the session is ending, the confirmation is skipped.
    if (!app.SessionEnding) {
        const nv::MessageAnswer answer = ToolMessage(ToolText(running ? IDS_CLOSE_TOOL_RUNNING : IDS_CLOSE_TOOL),
                                                     nv::MessageIcon::Information, nv::MessageButtons::YesNo);
        if (answer != nv::MessageAnswer::Yes) {
            event->ignore();
            return;
        }
    }
    // Closing is set before scenarios close so MarkActiveScenario leaves the tree alone, and it is
    // reset if the user keeps a scenario.
    app.Closing.store(1);
    if (running) Hooks().StopScenario();
    if (!CloseAllScenarios()) {
        // The user kept a scenario: the program goes on as before.
        app.Closing.store(0);
        event->ignore();
        return;
    }
    // The generator is unbound and the timers stopped only once every scenario has closed.
    Hooks().UnbindGenerator();
    clockTimer_.stop();
    idleTimer_.stop();
    event->accept();
}
