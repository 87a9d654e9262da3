// The first-use assistant on a small screen (1600 x 1000 pixels at scale
// factor 2), where its step 3/3 is larger than the screen and scrolls: a
// step left with "< Back" while scrolled to its end, and come back to with
// "Next Step >", opens as it did the first time.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <map>
#include <string>

#include "generator/settings/app_data.h"
#include "generator/shell/assistant/assistant_dialogs.h"
#include "generator/shell/assistant/assistant_flow.h"
#include "generator/shell/netvolley_dlg.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/message_sink.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/small_screen.h"

namespace {

using shelltest::Spin;

void Click(QWidget* dialog, const char* name) {
    auto* b = dialog->findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
    b->click();
    Spin(5);
}

// Where each control of a dialog stands in its window, by name.
std::map<std::string, QRect> Places(QDialog& d) {
    std::map<std::string, QRect> places;
    for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->objectName().isEmpty() && !w->isWindow()) places[w->objectName().toStdString()] = w->geometry();
    return places;
}

// What the layout check finds in the step as it stands: a control over
// another, or outside the window.
std::string Findings(QDialog& d, const std::string& state) {
    std::string all;
    for (const auto& f : nvtest::PictureFindings(d))
        all += nvtest::FormatFinding(QString::fromStdString(state), f).toStdString() + "\n";
    return all;
}

// The pixels where two pictures differ (all of them for pictures of two
// sizes). The drawing's text may be smoothed a shade otherwise from one
// painting to the next: a few steps of a colour are no difference.
QRect DifferingArea(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return QRect(QPoint(), a.size().expandedTo(b.size()));
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    constexpr int kShade = 8;
    QRect changed;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            if (std::abs(qRed(p) - qRed(q)) > kShade || std::abs(qGreen(p) - qGreen(q)) > kShade ||
                std::abs(qBlue(p) - qBlue(q)) > kShade)
                changed |= QRect(col, row, 1, 1);
        }
    return changed;
}

QScrollBar* Bar(QDialog& d, const char* name) {
    auto* bar = d.findChild<QScrollBar*>(name, Qt::FindDirectChildrenOnly);
    return bar && bar->isVisible() ? bar : nullptr;
}

// The step shown now is looked at, scrolled to its far end, left with
// "< Back" and come back to with forward, which the previous step shows:
// it opens at the start of its content, every control where it stood.
void ExpectTheSameWhenComeBackTo(QDialog& step, QDialog& previous, const char* forward, const std::string& name) {
    ASSERT_TRUE(step.isVisible());
    QScrollBar* v = Bar(step, "nvContentScrollV");
    ASSERT_NE(v, nullptr) << "the step is larger than the screen";
    const std::map<std::string, QRect> first = Places(step);
    const QImage firstPicture = step.grab().toImage();
    EXPECT_EQ(Findings(step, name + "-first"), "");
    EXPECT_TRUE(nvtest::SaveScreenshot(step, name + "-first"));
    v->setValue(v->maximum());
    if (QScrollBar* h = Bar(step, "nvContentScrollH")) h->setValue(h->maximum());
    Spin(2);
    Click(&step, "IDC_GS_BACK");
    ASSERT_TRUE(previous.isVisible());
    Click(&previous, forward);
    ASSERT_TRUE(step.isVisible());
    EXPECT_EQ(v->value(), 0);
    EXPECT_EQ(Places(step), first);
    EXPECT_EQ(Findings(step, name + "-again"), "");
    EXPECT_TRUE(nvtest::SaveScreenshot(step, name + "-again"));
    const QRect changed = DifferingArea(step.grab().toImage(), firstPicture);
    EXPECT_TRUE(changed.isEmpty()) << "the step looks otherwise than the first time in the pixels " << changed.x()
                                   << "," << changed.y() << " " << changed.width() << "x" << changed.height();
}

TEST(AssistantOnASmallScreen, AStepComeBackToOpensAsItDidTheFirstTime) {
    nvtest::SmallScreenApp screen("gen_assistant_small_screen_tests");
    nv::GuiInvoker::Install();
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);
    CNetvolleyAppData app;
    CNetvolleyDlg dlg;
    shelltest::GiveAllPages(dlg);
    dlg.show();
    auto* run = new CGettingStarted(dlg, [] {});
    run->Run();
    Spin(5);
    Click(run->Offer(), "IDOK");

    // One PC: step 3/3 back to step 1/3 and forward again.
    Click(run->Step1(), "IDC_GS1_ONE_PC");
    Click(run->Step1(), "IDOK");
    ExpectTheSameWhenComeBackTo(*run->Sending(), *run->Step1(), "IDOK", "StartConnection-scale200-one-pc");
    // Two PCs, sending side: back to step 2/3 and forward again.
    Click(run->Sending(), "IDC_GS_BACK");
    Click(run->Step1(), "IDC_GS1_TWO_PCS");
    Click(run->Step1(), "IDOK");
    Click(run->Step2(), "IDC_GS2_SENDER");
    Click(run->Step2(), "IDOK");
    ExpectTheSameWhenComeBackTo(*run->Sending(), *run->Step2(), "IDOK", "StartConnection-scale200-two-pcs");
    Click(run->Sending(), "IDCANCEL");
    nv::SetMessageSink(nullptr);
}

}  // namespace
