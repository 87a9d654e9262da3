// The programs' look on a desktop that sets a look of its own: a desktop
// theme (KDE's, read from the kdeglobals of the user's settings) with dark
// colours, another face for the windows, the menus and the tool bars and
// another fixed-pitch face. The windows keep the programs' face and colours
// and their file dialogs are the programs' own, as on a machine with no
// desktop at all.
#include <gtest/gtest.h>
#include <QApplication>
#include <QColor>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPalette>
#include <QStyle>
#include <QToolTip>
#include <QTreeView>

#include <memory>

#include "platform/ui/dialog_units.h"
#include "platform/ui/window_look.h"
#include "tests/support/temp_env.h"
#include "tests/support/window_manager.h"

namespace {

using nvtest::WindowManagerEnvironment;

const QColor kDesktopWindow(35, 38, 41);
QColor g_themeWindow;  // the window colour the desktop gave before the programs' look

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new WindowManagerEnvironment(
    "nv-openbox",
    [] {
        static nvtest::PrivateHome home;
        nvtest::WriteFileBytes(home.configHome() / "kdeglobals",
                               "[General]\n"
                               "font=DejaVu Serif,14,-1,5,50,0,0,0,0,0\n"
                               "fixed=DejaVu Sans Mono,13,-1,5,50,0,0,0,0,0\n"
                               "menuFont=DejaVu Serif,15,-1,5,50,0,0,0,0,0\n"
                               "toolBarFont=DejaVu Serif,11,-1,5,50,0,0,0,0,0\n"
                               "[Colors:Window]\nBackgroundNormal=35,38,41\nForegroundNormal=239,240,241\n"
                               "[Colors:View]\nBackgroundNormal=27,30,32\nForegroundNormal=239,240,241\n"
                               "[Colors:Button]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n"
                               "[Colors:Tooltip]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n");
        static nvtest::ScopedEnv theme("QT_QPA_PLATFORMTHEME", "kde");
        static nvtest::ScopedEnv session("KDE_SESSION_VERSION", "5");
        static int argc = 1;
        static char name[] = "platform_window_look_desktop_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        g_themeWindow = QApplication::palette().color(QPalette::Window);
        nv::UseWindowLook();
    },
    [] { delete QApplication::instance(); }));

TEST(WindowLookOnADesktop, KeepsTheProgramsColoursFaceAndFileDialogs) {
    if (!WindowManagerEnvironment::SkipReason().empty()) GTEST_SKIP() << WindowManagerEnvironment::SkipReason();
    ASSERT_EQ(g_themeWindow.name().toStdString(), kDesktopWindow.name().toStdString())
        << "the desktop theme did not load: the test would show nothing";
    const QPalette own = QApplication::style()->standardPalette();
    const QFont face = nv::WindowFont();

    QFileDialog dialog(nullptr, QStringLiteral("Open"));
    QMenu menu;
    menu.addAction(QStringLiteral("Open ..."));
    dialog.show();
    menu.popup(QPoint(10, 10));
    QApplication::processEvents();
    auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(files, nullptr) << "the file dialog is not the programs' own";
    EXPECT_TRUE(files->isVisible());
    for (QWidget* w : {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(files),
                       static_cast<QWidget*>(files->header()), static_cast<QWidget*>(&menu)}) {
        SCOPED_TRACE(w->metaObject()->className());
        for (const auto role :
             {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button})
            EXPECT_EQ(w->palette().color(role).name().toStdString(), own.color(role).name().toStdString())
                << "colour role " << int(role);
        EXPECT_EQ(w->font().family().toStdString(), face.family().toStdString());
        EXPECT_EQ(w->font().pointSizeF(), face.pointSizeF());
    }
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase).name().toStdString(),
              own.color(QPalette::ToolTipBase).name().toStdString());
    EXPECT_EQ(QToolTip::font().family().toStdString(), face.family().toStdString());
    menu.close();
    dialog.close();
}

}  // namespace
