// The generator on a small screen (1600 x 1000 pixels at scale factor 2, and
// at 1.5): every window the studio opens, each the way a person meets it,
// lies inside the screen's available area and passes the layout check as it
// stands there; a window whose content is larger than the area (the main
// dialog's template, the settings dialogs' layouts) keeps it at full size
// and scrolls it into view, never squeezed.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <set>
#include <string>

#include "generator/config/context_record.h"
#include "generator/parameters/law_editor.h"
#include "generator/shell/photos/window_photos.h"
#include "platform/ui/screen_fit.h"
#include "tests/support/screenshot.h"
#include "tests/support/small_screen.h"
#include "tests/support/temp_env.h"
#include "tests/support/wheel_turn.h"

namespace {

// The scenes that run traffic for seconds show the main dialog again.
const std::set<std::string> kTrafficScenes = {"Gen-SenderStatistics", "Gen-Receiver", "Gen-Throughput"};

// The main dialog's content scrolled to its far end shows its last control.
void ExpectScrollsToItsEnd(QWidget& dlg, const std::string& picture) {
    auto* h = dlg.findChild<QScrollBar*>("nvContentScrollH");
    auto* v = dlg.findChild<QScrollBar*>("nvContentScrollV");
    ASSERT_TRUE(h && v);
    ASSERT_TRUE(v->isVisible() || h->isVisible());
    QWidget* stop = dlg.findChild<QWidget*>("IDC_STOP_ALL");
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(dlg.rect().contains(stop->geometry())) << "the content is larger than the window";
    h->setValue(h->maximum());
    v->setValue(v->maximum());
    QRect view = dlg.rect();
    if (v->isVisible()) view.setRight(v->x() - 1);
    if (h->isVisible()) view.setBottom(h->y() - 1);
    EXPECT_TRUE(view.contains(stop->geometry()));
    EXPECT_TRUE(nvtest::SaveScreenshot(dlg, picture));
    h->setValue(0);
    v->setValue(0);
}

std::string Lines(const std::vector<nvtest::LayoutFinding>& findings, const std::string& state) {
    std::string all;
    for (const auto& f : findings) all += nvtest::FormatFinding(QString::fromStdString(state), f).toStdString() + "\n";
    return all;
}

// The scale factor as the environment gives it, and as pictures name it.
struct Factor {
    const char* value;
    const char* percent;
};

class GeneratorOnASmallScreen : public testing::TestWithParam<Factor> {};

TEST_P(GeneratorOnASmallScreen, EveryWindowOpensInsideTheAvailableAreaAtFullSize) {
    const Factor factor = GetParam();
    nvtest::SmallScreenApp app("gen_small_screen_tests", factor.value);
    const QRect area = app.Area();
    const double scale = std::stod(factor.value);
    EXPECT_NEAR(area.width(), nvtest::kSmallScreenPixels.width() / scale, 1);
    EXPECT_NEAR(area.height(), nvtest::kSmallScreenPixels.height() / scale, 1);

    std::set<std::string> classes;
    bool scrolled = false;
    {
        nv::photos::GeneratorStudio studio;
        for (const auto& scene : nv::photos::GeneratorStudio::Scenes()) {
            if (kTrafficScenes.count(scene.name)) continue;
            SCOPED_TRACE(scene.name);
            nv::photos::GeneratorStudio::SetInspector([&](QWidget& shown) {
                QWidget& w = *shown.window();
                EXPECT_TRUE(w.isVisible());
                EXPECT_EQ(nvtest::FitAtFullSizeFault(w, area), "") << w.objectName().toStdString();
                const std::string picture = scene.windowClass + "-scale" + factor.percent + "-" + scene.name;
                const std::vector<nvtest::LayoutFinding> findings = nvtest::PictureFindings(w);
                EXPECT_TRUE(findings.empty()) << Lines(findings, picture);
                EXPECT_TRUE(nvtest::SaveScreenshot(w, picture));
                if (w.objectName() == "IDD_NETVOLLEY_DIALOG" && !scrolled && nv::ContentSize(w) != w.size()) {
                    scrolled = true;
                    ExpectScrollsToItsEnd(w, std::string("CNetvolleyDlg-small-screen") +
                                                 (scale == 2 ? "" : std::string("-scale") + factor.percent) + "-scrolled");
                }
            });
            EXPECT_FALSE(studio.Shoot(scene.name).isNull());
            nv::photos::GeneratorStudio::SetInspector({});
            classes.insert(scene.windowClass);
        }
    }
    EXPECT_TRUE(scrolled) << "the main dialog is larger than the area";
    EXPECT_GE(classes.size(), 15u);
}

// The part of a scrolled window that shows its content (without its bars
// and its menu bar), in the window's coordinates.
QRect View(QWidget& w) {
    QRect view = w.rect();
    if (auto* v = w.findChild<QScrollBar*>("nvContentScrollV"); v && v->isVisible())
        view.setRight(v->x() - 1);
    if (auto* h = w.findChild<QScrollBar*>("nvContentScrollH"); h && h->isVisible())
        view.setBottom(h->y() - 1);
    if (auto* v = w.findChild<QScrollBar*>("nvContentScrollV"); v && v->isVisible()) view.setTop(v->y());
    return view;
}

// A list under the pointer that can still scroll down takes the wheel first.
QScrollBar* InnerBar(QWidget& w, QPoint at) {
    for (QWidget* c = w.childAt(at); c && c != &w; c = c->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(c))
            if (area->verticalScrollBar()->value() < area->verticalScrollBar()->maximum())
                return area->verticalScrollBar();
    return nullptr;
}

// One notch of the wheel at points across the view scrolls the window's
// content down, wherever the pointer stands; "" when it does at each point.
std::string PointsThatDoNotScroll(QWidget& w, QScrollBar& v) {
    const QRect view = View(w);
    std::string missed;
    for (int i = 1; i < 6; ++i)
        for (int j = 1; j < 6; ++j) {
            const QPoint at(view.left() + view.width() * i / 6, view.top() + view.height() * j / 6);
            v.setValue(0);
            QScrollBar* inner = InnerBar(w, at);
            const int innerBefore = inner ? inner->value() : 0;
            const QWidget* under = w.childAt(at);
            nvtest::TurnWheel(w, at);
            if (v.value() > 0 || (inner && inner->value() > innerBefore)) continue;
            missed += " " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " (" +
                      (under ? under->metaObject()->className() + std::string(" ") +
                                   under->objectName().toStdString()
                             : std::string("window")) +
                      ")";
        }
    v.setValue(0);
    return missed;
}

// The law editor opened from a scrolled dialog and closed: the dialog stays
// scrolled where it was.
void ExpectScrollKeptOverTheLawEditor(QWidget& w, QScrollBar& v) {
    auto* lawDelay = w.findChild<QAbstractButton*>("IDC_UNI_DELAY_LAW_RADIO");
    auto* edit = w.findChild<QPushButton*>("IDC_UNI_EDIT_DELAY_LAWS");
    ASSERT_TRUE(lawDelay && edit);
    v.setValue(v.maximum());
    QTest::mouseClick(lawDelay, Qt::LeftButton);
    ASSERT_TRUE(edit->isEnabled());
    const QPoint before = edit->pos();
    bool opened = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* ed = qobject_cast<CSaisieLoiSecondEd*>(QApplication::activeModalWidget());
        if (!ed) return;
        opened = true;
        QTest::mouseClick(ed->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
    });
    closer.start(20);
    QTest::mouseClick(edit, Qt::LeftButton);
    closer.stop();
    EXPECT_TRUE(opened);
    EXPECT_EQ(v.value(), v.maximum());
    EXPECT_EQ(edit->pos(), before) << "the content moved back to its start";
    v.setValue(0);
}

// The wheel over a scrolled window's content scrolls it, wherever the
// pointer stands; a row's Protocol box without the focus keeps its value
// under the wheel (the window scrolls), and takes the wheel once it has the
// focus.
TEST_P(GeneratorOnASmallScreen, TheWheelScrollsTheContentAndChangesNoValue) {
    const Factor factor = GetParam();
    nvtest::SmallScreenApp app("gen_small_screen_tests", factor.value);
    nv::photos::GeneratorStudio studio;
    std::set<std::string> scrolled;
    const std::string scenes[] = {"Gen-SenderParameters", "Gen-ParameterUnitary", "Gen-LawEditor",
                                  "Gen-GeneralParameters", "Gen-Forewarnings"};
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        nv::photos::GeneratorStudio::SetInspector([&](QWidget& shown) {
            QWidget& w = *shown.window();
            auto* v = w.findChild<QScrollBar*>("nvContentScrollV");
            if (!v || !v->isVisible()) return;
            scrolled.insert(scene);
            EXPECT_EQ(PointsThatDoNotScroll(w, *v), "");
            if (scene == "Gen-ParameterUnitary") ExpectScrollKeptOverTheLawEditor(w, *v);
            if (scene != "Gen-SenderParameters") return;
            auto* protocol = w.findChild<QComboBox*>("IDC_SP_PROTOCOL_02");
            ASSERT_NE(protocol, nullptr);
            const QPoint at = protocol->mapTo(&w, protocol->rect().center());
            ASSERT_TRUE(View(w).contains(at));
            const QString was = protocol->currentText();
            const int32_t stored = g_Context.SenderCnx[1].Protocol;
            nvtest::TurnWheel(w, at);
            EXPECT_EQ(protocol->currentText().toStdString(), was.toStdString());
            EXPECT_EQ(g_Context.SenderCnx[1].Protocol, stored);
            EXPECT_GT(v->value(), 0) << "the window scrolls instead";
            v->setValue(0);
            protocol->setFocus();
            nvtest::TurnWheel(w, at);
            EXPECT_NE(protocol->currentText().toStdString(), was.toStdString()) << "with the focus the box takes the wheel";
            nvtest::TurnWheel(w, at, -1);
            EXPECT_EQ(protocol->currentText().toStdString(), was.toStdString());
            EXPECT_EQ(v->value(), 0);
        });
        EXPECT_FALSE(studio.Shoot(scene).isNull());
        nv::photos::GeneratorStudio::SetInspector({});
    }
    EXPECT_TRUE(scrolled.count("Gen-SenderParameters")) << "the main dialog is larger than the area";
    if (std::string(factor.value) == "2") {
        EXPECT_TRUE(scrolled.count("Gen-ParameterUnitary"));
    }
}

// Where a control stands against the view of its scrolled window (below
// its menu bar): "" when it shows whole, or, larger than the view along a
// side, covers the view along that side.
std::string OutOfView(QWidget& w, QWidget& control) {
    QRect view = View(w);
    for (QObject* c : w.children())
        if (auto* bar = qobject_cast<QMenuBar*>(c); bar && bar->isVisible())
            view.setTop(std::max(view.top(), bar->geometry().bottom() + 1));
    const QRect r(control.mapTo(&w, QPoint()), control.size());
    const auto shows = [](int a, int b, int va, int vb) {
        return b - a > vb - va ? a <= va && b >= vb : a >= va && b <= vb;
    };
    if (shows(r.left(), r.right(), view.left(), view.right()) &&
        shows(r.top(), r.bottom(), view.top(), view.bottom()))
        return {};
    return " " + std::string(control.metaObject()->className()) + " " + control.objectName().toStdString() +
           " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// Tab from control to control round a scrolled window, until a control
// takes the focus again: the controls that took it outside the view (""
// when none did); stops counts the controls that took it.
std::string FocusedOutOfView(QWidget& w, int& stops) {
    std::string out;
    std::set<QWidget*> seen = {QApplication::focusWidget()};
    for (int i = 0; i < 400; ++i) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        if (!f || f->window() != &w || !seen.insert(f).second) break;
        ++stops;
        out += OutOfView(w, *f);
    }
    return out;
}

// Every control that Tab gives the focus in a window that scrolls is
// scrolled into view (the main dialog's large Start button at the right end
// too); a click on a tab, which moves the focus to that button, leaves the
// content where it stands.
TEST_P(GeneratorOnASmallScreen, TabScrollsEachFocusedControlIntoView) {
    const Factor factor = GetParam();
    nvtest::SmallScreenApp app("gen_small_screen_tests", factor.value);
    std::set<std::string> walked;
    bool startReached = false;
    {
        nv::photos::GeneratorStudio studio;
        for (const auto& scene : nv::photos::GeneratorStudio::Scenes()) {
            if (kTrafficScenes.count(scene.name)) continue;
            SCOPED_TRACE(scene.name);
            nv::photos::GeneratorStudio::SetInspector([&](QWidget& shown) {
                QWidget& w = *shown.window();
                auto* h = w.findChild<QScrollBar*>("nvContentScrollH", Qt::FindDirectChildrenOnly);
                auto* v = w.findChild<QScrollBar*>("nvContentScrollV", Qt::FindDirectChildrenOnly);
                if (!h || !v || (!h->isVisible() && !v->isVisible())) return;
                walked.insert(scene.name);
                w.activateWindow();
                (void)QTest::qWaitForWindowActive(&w, 2000);
                int stops = 0;
                EXPECT_EQ(FocusedOutOfView(w, stops), "");
                if (w.objectName() == "IDD_NETVOLLEY_DIALOG") {
                    EXPECT_GT(stops, 20);
                }
                QWidget* start = w.findChild<QWidget*>("IDC_START_ALL");
                if (!start || !start->isEnabled()) return;
                for (int i = 0; i < 400 && QApplication::focusWidget() != start; ++i)
                    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), start);
                startReached = true;
                EXPECT_EQ(OutOfView(w, *start), "");
                EXPECT_TRUE(nvtest::SaveScreenshot(
                    w, std::string("CNetvolleyDlg-scale") + factor.percent + "-start-focused"));
                auto* tabs = w.findChild<QTabBar*>("IDC_MAIN_TAB");
                ASSERT_NE(tabs, nullptr);
                h->setValue(0);
                v->setValue(0);
                const int tab = tabs->currentIndex();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab == 1 ? 2 : 1).center());
                EXPECT_EQ(QApplication::focusWidget(), start);
                EXPECT_EQ(h->value(), 0);
                EXPECT_EQ(v->value(), 0);
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
            });
            EXPECT_FALSE(studio.Shoot(scene.name).isNull());
            nv::photos::GeneratorStudio::SetInspector({});
        }
    }
    EXPECT_TRUE(walked.count("Gen-SenderParameters")) << "the main dialog scrolls";
    EXPECT_TRUE(startReached) << "a scene with the large Start button usable";
}

// Pixels of the square where the two scroll bars meet that are not the
// window's background colour (the content scrolled beneath shows through).
int CornerPixelsNotOfTheWindow(QWidget& w) {
    auto* h = w.findChild<QScrollBar*>("nvContentScrollH");
    auto* v = w.findChild<QScrollBar*>("nvContentScrollV");
    const QRect corner(v->x(), h->y(), w.width() - v->x(), w.height() - h->y());
    const QImage shown = w.grab(corner).toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb window = w.palette().color(QPalette::Window).rgb();
    int others = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) others += shown.pixel(x, y) != window;
    return shown.isNull() ? -1 : others;
}

// The main dialog on the Sender Parameters page scrolls both ways: as the
// wheel turns the content under the square where the bars meet, the square
// keeps the window's background.
TEST_P(GeneratorOnASmallScreen, TheCornerBetweenTheScrollBarsIsTheWindowsBackground) {
    const Factor factor = GetParam();
    nvtest::SmallScreenApp app("gen_small_screen_tests", factor.value);
    nv::photos::GeneratorStudio studio;
    bool both = false;
    nv::photos::GeneratorStudio::SetInspector([&](QWidget& shown) {
        QWidget& w = *shown.window();
        auto* h = w.findChild<QScrollBar*>("nvContentScrollH");
        auto* v = w.findChild<QScrollBar*>("nvContentScrollV");
        if (!h || !v || !h->isVisible() || !v->isVisible()) return;
        both = true;
        const QPoint at = View(w).center();
        std::string spoiled;
        for (int across = 0; across <= 4; ++across) {
            h->setValue(h->maximum() * across / 4);
            v->setValue(0);
            for (int turn = 0; turn < 40 && v->value() < v->maximum(); ++turn) {
                nvtest::TurnWheel(w, at);
                if (const int n = CornerPixelsNotOfTheWindow(w); n != 0)
                    spoiled += " " + std::to_string(n) + " at " + std::to_string(h->value()) + "," +
                               std::to_string(v->value());
            }
        }
        EXPECT_EQ(spoiled, "") << "pixels of the corner that are not the window's";
        EXPECT_TRUE(nvtest::SaveScreenshot(w, std::string("CNetvolleyDlg-scale") + factor.percent + "-scroll-corner"));
        h->setValue(0);
        v->setValue(0);
    });
    EXPECT_FALSE(studio.Shoot("Gen-SenderParameters").isNull());
    nv::photos::GeneratorStudio::SetInspector({});
    if (std::string(factor.value) == "2") {
        EXPECT_TRUE(both) << "the main dialog scrolls both ways at 200 %";
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, GeneratorOnASmallScreen, testing::Values(Factor{"2", "200"}, Factor{"1.5", "150"}),
                         [](const testing::TestParamInfo<Factor>& f) { return std::string("Scale") + f.param.percent; });

}  // namespace
