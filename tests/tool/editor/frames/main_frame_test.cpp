// The main window: menus, bars, the scenario list and the time bar.
#include <QAccessible>
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QToolButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <fstream>
#include <filesystem>
#include <QToolBar>
#include <QTreeWidget>

#include "platform/settings/settings_store.h"
#include "tests/tool/editor/editor_fixture.h"
#include "tests/tool/editor/editor_test_support.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/frames/my_dialog_bar.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/frames/toolbar_icons.h"
#include "tool/resources/resource_ids.h"

namespace {

using nvtest::EditorTest;

class MainFrame : public EditorTest {};

// Checks the eight top menus in order by title, then each listed command's text and shortcut, then
// where some commands sit inside their menus by index.
TEST_F(MainFrame, OneMenuBarWithTheCommandsInTheirPlaces) {
    const QList<QAction*> tops = frame_->menuBar()->actions();
    // The ampersand marks the mnemonic letter and is part of the text that must match exactly.
    const char* titles[] = {"&File", "&View", "&Edit", "&Command", "&Trace", "&Netvolley V2", "&Window", "&Help"};
    // The assertion stops the test when the count differs, so the indexed loop below never reads
    // past the list.
    ASSERT_EQ(tops.size(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(tops[i]->text(), titles[i]) << i;

    // One expected command: its resource id, its full menu text with the shortcut column after a
    // tab, and the key sequence bound to the action; an empty sequence means the action has no
    // shortcut.
    struct Entry {
        int id;
        const char* text;
        QKeySequence key;
    };
    const Entry entries[] = {
        {ID_FILE_NEW, "&New\tCtrl+N", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {ID_FILE_OPEN, "&Open\tCtrl+O", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {ID_FILE_SAVE, "Save\tCtrl+S", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {ID_FILE_SAVE_AS, "Save As ...", {}},
        {ID_FILE_CLOSE_ALL, "Close All ...", {}},
        {ID_EDIT_CUT, "Cu&t\tCtrl+X", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {ID_PASTE_AFTER, "P&aste After\tCtrl+A", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {ID_DELETE_LINES, "Delete\tDel", QKeySequence(Qt::Key_Delete)},
        {ID_INCREASE_INDENT, "Increase Indent\tTAB", QKeySequence(Qt::Key_Tab)},
        {ID_DECREASE_INDENT, "Decrease Indent\tShift+TAB", QKeySequence(Qt::SHIFT | Qt::Key_Backtab)},
        {ID_SHIFT_DATE_TIME, "Shift Date/Time\tShift + D", QKeySequence(Qt::SHIFT | Qt::Key_D)},
        {ID_RUN, "Run\tF5", QKeySequence(Qt::Key_F5)},
        {ID_STEP, "Step by step\tF11", QKeySequence(Qt::Key_F11)},
        {ID_STOP, "Stop\tF3", QKeySequence(Qt::Key_F3)},
        {ID_GENERATOR_BRING_TO_TOP, "&Bring to the top", {}},
        {ID_TIME_REFERENCE_OPTIONS, "Time Reference Options ...", {}},
        {ID_RESULTS_OPTIONS, "Options ...", {}},
        {ID_APP_ABOUT, "&About Automation Tool...", {}},
    };
    // Each action is looked up by id; a null action stops the test so text and shortcut are never
    // read through null.
    for (const Entry& e : entries) {
        QAction* a = frame_->Action(e.id);
        ASSERT_NE(a, nullptr) << e.id;
        EXPECT_EQ(a->text(), e.text) << e.id;
        // The shortcut shown in the text and the real binding are checked apart; Decrease Indent
        // reads "Shift+TAB" but binds Shift+Backtab, the key Qt reports when Shift and Tab are
        // pressed together.
        EXPECT_EQ(a->shortcut(), e.key) << e.id;
    }
    // The Edit menu is the third, the Trace menu the fifth.
    EXPECT_TRUE(frame_->MenuAt(2)->actions().contains(frame_->Action(ID_EDIT_CUT)));
    EXPECT_TRUE(frame_->MenuAt(4)->actions().contains(frame_->Action(ID_CLEAR_SCENARIO_RESULTS)));
    // File: Close All is the sixth item; Window: the tilings at 1 and 2.
    EXPECT_EQ(frame_->MenuAt(0)->actions()[5], frame_->Action(ID_FILE_CLOSE_ALL));
    // QMenu::actions() counts separators too, so these positions include any separator entries of
    // the Window menu.
    EXPECT_EQ(frame_->MenuAt(6)->actions()[1], frame_->Action(ID_WINDOW_TILE_HORZ));
    EXPECT_EQ(frame_->MenuAt(6)->actions()[2], frame_->Action(ID_WINDOW_TILE_VERT));
}

// The startup state is a fixed size centred on the primary screen, a hidden mode pane, an empty
// scenario tree, Save off and New on, and an exec-mode button that cannot be pressed.
TEST_F(MainFrame, StartsAtItsSizeWithOnePaneAndAnEmptyList) {
    EXPECT_EQ(frame_->size(), QSize(1030, 600));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // For a 1920 by 1080 screen at the origin the expected top-left is ((1920 - 1030) / 2, (1080 -
    // 600) / 2) = (445, 240); integer division drops any half pixel.
    EXPECT_EQ(frame_->pos(), screen.topLeft() + QPoint((screen.width() - 1030) / 2, (screen.height() - 600) / 2));
    EXPECT_EQ(frame_->windowTitle(), "Automation Tool for Netvolley V2 Zentrel");
    // The mode pane stays hidden until a scenario exists; after File New the next test finds it
    // shown.
    EXPECT_TRUE(frame_->ModePane()->isHidden());
    EXPECT_EQ(frame_->Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(frame_->ScenarioListBar()->windowTitle(), "Scenario list");
    EXPECT_FALSE(frame_->Action(ID_FILE_SAVE)->isEnabled());
    EXPECT_TRUE(frame_->Action(ID_FILE_NEW)->isEnabled());
    EXPECT_FALSE(frame_->TimeBar()->ExecModeButton()->isEnabled());
}

// File New builds one scenario as two part windows, sender and receiver, linked to each other and
// listed as the two children of a bold root item marked active.
TEST_F(MainFrame, NewScenarioShowsTwoPartWindowsAndTheirTreeEntries) {
    frame_->RunCommand(ID_FILE_NEW);
    // PartFrames().size() is unsigned, hence the 2u.
    ASSERT_EQ(frame_->PartFrames().size(), 2u);
    QTreeWidgetItem* root = frame_->Tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "Scenario1 (Active Scenario)");
    EXPECT_TRUE(root->font(0).bold());
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "Sender Part");
    EXPECT_EQ(root->child(1)->text(0), "Receiver Part");
    // The second argument of PartOfRoot picks the sender window (true) or the receiver window
    // (false) under the root.
    CSplitterFrame* sender = CMainFrame::PartOfRoot(root, true);
    CSplitterFrame* receiver = CMainFrame::PartOfRoot(root, false);
    ASSERT_TRUE(sender && receiver);
    EXPECT_EQ(sender->windowTitle(), "Scenario1 - Sender Part");
    EXPECT_EQ(receiver->windowTitle(), "Scenario1 - Receiver Part");
    // The OtherPart links must point both ways, each part to the other.
    EXPECT_EQ(sender->OtherPart, receiver);
    EXPECT_EQ(receiver->OtherPart, sender);
    EXPECT_EQ(sender->pos(), QPoint(0, 0));
    // The receiver sits 80 pixels right of and below the sender, so the two windows cascade rather
    // than cover each other.
    EXPECT_EQ(receiver->pos(), QPoint(80, 80));
    EXPECT_EQ(app_.ActiveScenarioItem, root);
    EXPECT_FALSE(frame_->ModePane()->isHidden());
    // The leading spaces are part of the pane's text and must match; Exec mode shows two spaces
    // where Edit mode shows three.
    EXPECT_EQ(frame_->ModePane()->text(), "   Edit Mode");
    // Each part shows only its placeholder line.
    for (CSplitterFrame* f : {sender, receiver}) {
        ASSERT_EQ(f->View()->LineCount(), 1);
        EXPECT_TRUE(f->View()->IsPlaceholderLine(0));
        EXPECT_EQ(f->View()->PartKind(), f == sender ? kSenderPart : kReceiverPart);
        // Both lists of a part window have a name a screen reader reads.
        for (const auto& [list, name] : {std::pair{"IDC_COMMAND_LIST", "Command lines"}, {"IDC_RESULTS_LIST", "Results"}}) {
            // Each list is found by object name; a missing name stops the test before an
            // accessible interface is asked for.
            auto* w = f->findChild<QWidget*>(QString::fromLatin1(list));
            ASSERT_NE(w, nullptr) << list;
            EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), name);
        }
    }
}

TEST_F(MainFrame, ClocksShowTheInjectedTimeInTheChosenReference) {
    // 2026-03-07 04:05:06 UTC.
    const auto moment = std::chrono::system_clock::from_time_t(1772856306);
    // In POSIX TZ syntax "UTC+2" lies two hours west of UTC, so local time is UTC minus two hours:
    // 04:05:06 becomes 02:05:06. tzset makes the C library reread TZ in this process.
    nvtest::ScopedEnv tz("TZ", "UTC+2");
    tzset();
    // The texts are checked right after SetClock without a tick or RefreshClocks, so the labels
    // must show the injected time at once.
    frame_->SetClock([moment] { return moment; });
    QLabel* utc = frame_->TimeBar()->UtcClock();
    QLabel* local = frame_->TimeBar()->LocalClock();
    EXPECT_EQ(utc->text(), "UTC Time: 03/07/2026 04:05:06");
    EXPECT_EQ(local->text(), "Local Time: 03/07/2026 02:05:06");
    // The chosen reference is drawn navy and the other grey; with g_UseLocalTime at 0 the chosen
    // one is UTC.
    const QColor navy(0, 0, 128), grey(100, 100, 100);
    EXPECT_EQ(utc->palette().color(QPalette::WindowText), navy);
    EXPECT_EQ(local->palette().color(QPalette::WindowText), grey);
    // The global is changed directly and RefreshClocks called, rather than waiting up to a second
    // for the IDT_CLOCK timer.
    g_UseLocalTime = 1;
    QTimer* tick = frame_->findChild<QTimer*>("IDT_CLOCK");
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->interval(), 1000);
    EXPECT_TRUE(tick->isActive());
    frame_->RefreshClocks();
    EXPECT_EQ(utc->palette().color(QPalette::WindowText), grey);
    EXPECT_EQ(local->palette().color(QPalette::WindowText), navy);
    // g_UseLocalTime is shared by every test in the process, so it goes back to UTC here.
    g_UseLocalTime = 0;
}

// Pixels of the clock's text in a colour, as the window draws it (inside
// the clock's sunken edge).
int ClockPixels(QLabel* clock, nv::COLORREF c) {
    // The whole top-level window is grabbed, not the label alone, so the count reflects what is
    // really painted there.
    QWidget* window = clock->window();
    const QImage img = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // contentsRect leaves out the label's frame; mapping the label's origin into window
    // coordinates places that rectangle in the grabbed image.
    const QRect text = clock->contentsRect().translated(clock->mapTo(window, QPoint(0, 0)));
    return edtest::CountColor(img, text, c, 30);
}

// The user picks the other time reference in Time Reference Options: the
// clocks swap their colours at once, without waiting for the next tick.
TEST_F(MainFrame, ClocksAreDrawnNavyAndGreyAndSwapWhenTheReferenceChanges) {
    const nv::COLORREF navy = nv::Rgb(0, 0, 128), grey = nv::Rgb(100, 100, 100);
    QLabel* utc = frame_->TimeBar()->UtcClock();
    QLabel* local = frame_->TimeBar()->LocalClock();
    // Grabbed pixels mean something only once the window has been shown on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    // The clock timer is stopped so no tick between refresh and grab can change what is drawn.
    frame_->findChild<QTimer*>("IDT_CLOCK")->stop();
    frame_->RefreshClocks();
    // More than 20 pixels shows the text is drawn in that colour; none in the other colour shows
    // the label uses that one only.
    EXPECT_GT(ClockPixels(utc, navy), 20);
    EXPECT_EQ(ClockPixels(utc, grey), 0);
    EXPECT_GT(ClockPixels(local, grey), 20);
    EXPECT_EQ(ClockPixels(local, navy), 0);

    // The first pass picks local time and the second goes back to UTC, so each pass swaps the
    // colours.
    for (const char* radio : {"IDC_LOCAL_RADIO", "IDC_UTC_RADIO"}) {
        bool answered = false;
        // trigger() must run the options dialog modally; a zero-delay single shot fires inside its
        // event loop, takes the dialog as the active modal widget, clicks the radio button and OK,
        // and records that it answered.
        QTimer::singleShot(0, [&answered, radio] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            QTest::mouseClick(dialog->findChild<QRadioButton*>(radio), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>("IDOK"), Qt::LeftButton);
            answered = true;
        });
        frame_->Action(ID_TIME_REFERENCE_OPTIONS)->trigger();
        // If no modal dialog was up, the lambda returned early and answered is still false.
        ASSERT_TRUE(answered) << radio;
        const bool localNow = std::string(radio) == "IDC_LOCAL_RADIO";
        EXPECT_EQ(g_UseLocalTime.load(), localNow ? 1 : 0);
        QLabel* chosen = localNow ? local : utc;
        QLabel* other = localNow ? utc : local;
        // The grabs come right after the dialog closes with the timer stopped, so they prove the
        // swap happened at once.
        EXPECT_GT(ClockPixels(chosen, navy), 20) << radio;
        EXPECT_EQ(ClockPixels(chosen, grey), 0) << radio;
        EXPECT_GT(ClockPixels(other, grey), 20) << radio;
        EXPECT_EQ(ClockPixels(other, navy), 0) << radio;
        if (localNow) {
            EXPECT_TRUE(nvtest::SaveScreenshot(*frame_->TimeBar(), "CMyDialogBar-local-reference"));
        }
    }
}

// Our own drawing of a toolbar picture at a size in device pixels.
QImage DrawnPicture(const char* picture, int pixels) {
    // The picture is read from the Qt resource :/toolbar/<name>.svg; "stop" gives
    // :/toolbar/stop.svg.
    QSvgRenderer svg(QStringLiteral(":/toolbar/%1.svg").arg(QLatin1String(picture)));
    QImage img(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // The image starts transparent so areas the SVG leaves unpainted match a transparent icon
    // background.
    img.fill(Qt::transparent);
    // An unreadable SVG gives a null image, which Distance scores as the largest difference.
    if (!svg.isValid()) return {};
    QPainter p(&img);
    // With no target rectangle, render scales the SVG to the whole device, here pixels by pixels.
    svg.render(&p);
    return img;
}

// How far two pictures of one size are apart: the largest channel difference.
int Distance(const QImage& a, const QImage& b) {
    // Differing sizes or a null first image score 255, the largest channel difference, so a
    // missing picture fails any small-distance check.
    if (a.size() != b.size() || a.isNull()) return 255;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Each pixel contributes its worst channel, alpha included; (10, 20, 30, 255) against
            // (12, 20, 25, 255) gives 5.
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// The 19 buttons show our pictures, drawn for the pixels they get (16 at
// 100 %, 32 at 200 %), each one its own, with the command's name as tooltip.
TEST_F(MainFrame, ToolbarButtonsShowTheirOwnPicturesAndTheCommandNames) {
    // The expected button order with separators left out, and each command's tooltip, which is
    // also its accessible name.
    const std::vector<std::pair<int, const char*>> tips = {
        {ID_FILE_NEW, "New"},
        {ID_FILE_OPEN, "Open"},
        {ID_FILE_SAVE, "Save"},
        {ID_EDIT_CUT, "Cut"},
        {ID_EDIT_COPY, "Copy"},
        {ID_PASTE_BEFORE, "Paste Before"},
        {ID_PASTE_AFTER, "Paste After"},
        {ID_DELETE_LINES, "Delete"},
        {ID_INSERT_BEFORE, "Insert Before"},
        {ID_INSERT_AFTER, "Insert After"},
        {ID_MODIFY_COMMAND, "Modify Command Parameters"},
        {ID_INCREASE_INDENT, "Increase Indent"},
        {ID_DECREASE_INDENT, "Decrease Indent"},
        {ID_REWIND, "Rewind"},
        {ID_RUN, "Run"},
        {ID_STEP, "Step by step"},
        {ID_GO, "Go"},
        {ID_PAUSE, "Pause"},
        {ID_STOP, "Stop"},
    };
    QToolBar* bar = frame_->ToolBar();
    // The icon size is 16 by 16 logical pixels; the scale factor decides how many device pixels
    // are drawn.
    EXPECT_EQ(bar->iconSize(), QSize(16, 16));
    std::vector<QImage> seen;
    int position = 0;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        // More buttons than entries would index past tips, so the test stops here.
        ASSERT_LT(position, static_cast<int>(tips.size()));
        // position advances only for real buttons, matching the entries one to one.
        const auto [id, tip] = tips[static_cast<std::size_t>(position++)];
        EXPECT_EQ(a, frame_->Action(id)) << tip;
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        ASSERT_NE(button, nullptr) << tip;
        EXPECT_EQ(button->toolTip(), tip);
        // A screen reader names the button by the command, without the menu's shortcut column.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), tip);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << tip;
        // The picture name comes from ToolbarButtons by matching id; if an id appeared twice the
        // last match would win.
        const char* picture = nullptr;
        for (const ToolbarButton& b : ToolbarButtons())
            if (b.id == id) picture = b.picture;
        ASSERT_NE(picture, nullptr) << tip;
        for (qreal scale : {1.0, 2.0}) {
            // At scale 2 the pixmap must be 32 by 32 device pixels and match an SVG drawing made
            // at 32, not a 16-pixel picture scaled up.
            const QPixmap shown = a->icon().pixmap(QSize(16, 16), scale);
            const int pixels = static_cast<int>(16 * scale);
            EXPECT_EQ(shown.size(), QSize(pixels, pixels)) << tip << " at " << scale;
            const QImage img = shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // A distance of 2 or less allows only rounding differences.
            EXPECT_LE(Distance(img, DrawnPicture(picture, pixels)), 2) << tip << " at " << scale;
            // Only the 2x images are kept for the check that all pictures differ.
            if (scale == 2.0) seen.push_back(img);
        }
    }
    EXPECT_EQ(position, 19);
    // A sheet of the pictures as an enabled button shows them, at 100 %,
    // 200 % and 400 %.
    QImage sheet(19 * 72, 128, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(239, 239, 239));
    {
        QPainter p(&sheet);
        // Each picture gets a 72-pixel column starting 4 pixels in; the 16-pixel image is indented
        // 8 more, and rows start at 4, 20 and 58, so the 64-pixel image ends at 122, inside the
        // 128 rows.
        int x = 4;
        for (const ToolbarButton& b : ToolbarButtons()) {
            p.drawPixmap(x + 8, 4, frame_->Action(b.id)->icon().pixmap(16, 16));
            QPixmap big = frame_->Action(b.id)->icon().pixmap(QSize(16, 16), 2.0);
            // With the ratio set back to 1 the painter draws the pixmap at its full device size,
            // 32 or 64 pixels, not at 16 logical pixels.
            big.setDevicePixelRatio(1);
            p.drawPixmap(x, 20, big);
            QPixmap huge = frame_->Action(b.id)->icon().pixmap(QSize(16, 16), 4.0);
            huge.setDevicePixelRatio(1);
            p.drawPixmap(x, 58, huge);
            x += 72;
        }
    }
    EXPECT_TRUE(nvtest::SavePicture(sheet, "ToolbarPictures-100-200-400pct", "the toolbar pictures at 100, 200 and 400 %"));
    // Every pair of 2x pictures must differ by more than 60 in some channel, so no two buttons
    // share a picture.
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j) EXPECT_GT(Distance(seen[i], seen[j]), 60) << i << " " << j;
}

// With an icon theme installed and the user's choice "theme", a command the
// theme has a picture for shows the theme's; the others keep ours. Without
// the choice, ours show whatever theme is installed.
TEST_F(MainFrame, AUserMayPreferTheDesktopIconTheme) {
    // A minimal icon theme named nvtest is built under the fixture's data home, with one 16-pixel
    // directory holding only a magenta media-playback-start picture that is easy to recognise.
    const std::filesystem::path themes = home_.dataHome() / "icons";
    const std::filesystem::path size16 = themes / "nvtest" / "16x16" / "actions";
    std::filesystem::create_directories(size16);
    {
        std::ofstream index(themes / "nvtest" / "index.theme");
        // The index follows the freedesktop icon theme format: the theme name, its directory list,
        // and that directory's fixed size.
        index << "[Icon Theme]\nName=nvtest\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n";
    }
    QPixmap magenta(16, 16);
    magenta.fill(QColor(255, 0, 255));
    ASSERT_TRUE(magenta.save(QString::fromStdString((size16 / "media-playback-start.png").string())));
    // QIcon's theme settings are process-wide, so the old ones are kept and put back at the end.
    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QString oldTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({QString::fromStdString(themes.string())});
    QIcon::setThemeName(QStringLiteral("nvtest"));
    // Samples the centre pixel of the 16 by 16 icon; a magenta centre means the theme's picture is
    // shown.
    auto shown = [](CMainFrame& f, int id) { return f.Action(id)->icon().pixmap(16, 16).toImage().pixel(8, 8); };

    // The frame is rebuilt after each change to the theme or the setting, since these checks
    // depend on what a new frame picks up.
    frame_.reset();
    frame_ = std::make_unique<CMainFrame>();
    EXPECT_NE(shown(*frame_, ID_RUN), qRgb(255, 0, 255)) << "ours by default";
    // Writes ToolbarIcons=theme into the profile's Settings section, the user's choice that the
    // next frame reads.
    ASSERT_TRUE(nv::Profile("Korvex", "Automaton").WriteString("Settings", "ToolbarIcons", "theme"));
    frame_.reset();
    frame_ = std::make_unique<CMainFrame>();
    EXPECT_EQ(shown(*frame_, ID_RUN), qRgb(255, 0, 255)) << "the theme's";
    EXPECT_LE(Distance(frame_->Action(ID_PASTE_BEFORE)->icon().pixmap(16, 16).toImage().convertToFormat(
                           QImage::Format_ARGB32_Premultiplied),
                       DrawnPicture("paste_before", 16)),
              2)
        << "no theme picture: ours";
    EXPECT_LE(Distance(frame_->Action(ID_STOP)->icon().pixmap(16, 16).toImage().convertToFormat(
                           QImage::Format_ARGB32_Premultiplied),
                       DrawnPicture("stop", 16)),
              2)
        << "not in the theme: ours";
    // The settings are restored in the reverse order of setting them.
    QIcon::setThemeName(oldTheme);
    QIcon::setThemeSearchPaths(oldPaths);
}

// The main window with its toolbar and time bar, at 100 % and at 200 %.
TEST_F(MainFrame, ToolbarAndTimeBarPictures) {
    frame_->RunCommand(ID_FILE_NEW);
    Settle();
    // Settle and UpdateCommandUi run before the shot so layout and enabled states are final.
    frame_->UpdateCommandUi();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    EXPECT_TRUE(nvtest::SaveScreenshot(*frame_, "CMainFrame-toolbar"));
    // The 200 % picture is drawn off screen: a pixmap twice the window's size with device pixel
    // ratio 2 makes render draw the window at double scale.
    QPixmap twice(frame_->size() * 2);
    twice.setDevicePixelRatio(2);
    // Filling white first gives a defined background wherever the window paints nothing.
    twice.fill(Qt::white);
    frame_->render(&twice);
    EXPECT_TRUE(nvtest::SaveWindowPicture(*frame_, twice.toImage(), "CMainFrame-toolbar-200pct"));
}

TEST_F(MainFrame, TwoScenariosInEditModePicture) {
    // After the second File New the new scenario takes the active mark while the first root loses
    // its suffix.
    frame_->RunCommand(ID_FILE_NEW);
    frame_->RunCommand(ID_FILE_NEW);
    Settle();
    frame_->UpdateCommandUi();
    EXPECT_EQ(frame_->Tree()->topLevelItem(1)->text(0), "Scenario2 (Active Scenario)");
    EXPECT_EQ(frame_->Tree()->topLevelItem(0)->text(0), "Scenario1");
    EXPECT_TRUE(nvtest::SaveScreenshot(*frame_, "CMainFrame-two-scenarios-edit"));
}

}  // namespace
