// The tool's dialogs under a real window manager: Xvfb with openbox as it is
// installed (its own settings, a private home), the dialogs shown on the
// xcb platform, and the X screen photographed with openbox's frame around
// each. A title that openbox has to cut (it puts "..." in its middle) does
// not stand whole in the title bar; each must.
//
// The title as openbox draws it whole is taken from a wide window with the
// same title: the columns where that title bar differs from the same bar
// with no title are the title's own. The dialog's title bar must hold that
// picture.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/ui/gui_invoker.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/window_look.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"
#include "tests/support/window_manager.h"
#include "tests/tool/editor/command/page_host.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/com_pages.h"
#include "tool/editor/command/edit_command.h"
#include "tool/editor/list/edition_options.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/list/shift_date_time.h"
#include "tool/editor/tool_hooks.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using nvtest::WindowManagerEnvironment;

// Xvfb with openbox, and the one QApplication of this executable on the xcb
// platform there.
const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new WindowManagerEnvironment(
    "nv-openbox",
    [] {
        static int argc = 1;
        static char name[] = "tool_dialog_titles_wm_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        nv::UseWindowLook();
        nv::GuiInvoker::Install();
    },
    [] {
        nv::GuiInvoker::Shutdown();
        delete QApplication::instance();
    }));

void Turn(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
}

QImage Screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Rows of openbox's frame above the window on the screen (its title bar and
// upper border): up from the window to the screen's own background, which
// the far corner shows (the windows stay near the other one).
int TitleBarHeight(const QImage& screen, const QWidget& w) {
    const QRect g = w.geometry();
    const QRgb root = screen.pixel(screen.width() - 4, screen.height() - 4);
    int h = 0;
    while (g.top() - h - 1 >= 0 && screen.pixel(g.center().x(), g.top() - h - 1) != root) ++h;
    return h;
}

// The window in front, active and framed by openbox; false when it never got there.
bool Framed(QWidget& w) {
    w.show();
    w.raise();
    w.activateWindow();
    for (int i = 0; i < 300; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (w.isActiveWindow() && TitleBarHeight(Screen(), w) >= 10) {
            Turn(300ms);  // openbox paints the frame
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "active " << w.isActiveWindow() << ", " << TitleBarHeight(Screen(), w) << " rows of frame above";
    return false;
}

// The window's title bar as the X screen shows it, with a margin on both sides.
QImage TitleBar(QWidget& w) {
    const QImage screen = Screen();
    const QRect g = w.geometry();
    const int h = TitleBarHeight(screen, w);
    return screen.copy(g.left() - 8, g.top() - h, g.width() + 16, h);
}

bool SameColumn(const QImage& a, int xa, const QImage& b, int xb) {
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        if (a.pixel(xa, y) != b.pixel(xb, y)) return false;
    return true;
}

// The title as openbox draws it whole: from a window far wider than it,
// the columns where the bar with the title differs from the bar without.
QImage WholeTitle(const QString& title) {
    QWidget wide;
    wide.resize(1400, 60);
    wide.move(60, 80);
    wide.setWindowTitle(title);
    if (!Framed(wide)) return {};
    const QImage with = TitleBar(wide);
    wide.setWindowTitle(QStringLiteral(" "));
    Turn(400ms);
    const QImage without = TitleBar(wide);
    int first = -1, last = -1;
    for (int x = 0; x < std::min(with.width(), without.width()); ++x)
        if (!SameColumn(with, x, without, x)) {
            if (first < 0) first = x;
            last = x;
        }
    if (first < 0) return {};
    return with.copy(first, 0, last - first + 1, with.height());
}

int Channel(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Whether bar holds the picture of the whole title somewhere along it.
bool Holds(const QImage& bar, const QImage& title) {
    const int h = std::min(bar.height(), title.height());
    const int allowed = title.width() * h / 100;  // a pixel in a hundred may differ slightly
    for (int x = 0; x + title.width() <= bar.width(); ++x) {
        int off = 0;
        for (int tx = 0; tx < title.width() && off <= allowed; ++tx)
            for (int y = 0; y < h && off <= allowed; ++y)
                if (Channel(bar.pixel(x + tx, y), title.pixel(tx, y)) > 32) ++off;
        if (off <= allowed) return true;
    }
    return false;
}

// Photographs the window in openbox's frame (unless photo is "") and says
// whether its title stands whole there.
// whole: WholeTitle of its title, taken before (a modal window keeps the
// wide one from the front).
void ExpectTitleWhole(QWidget& w, const std::string& photo, const QImage& whole) {
    const QString title = w.windowTitle();
    ASSERT_FALSE(whole.isNull()) << "no picture of the title " << title.toStdString();
    w.move(60, 80);  // clear of the far corner
    ASSERT_TRUE(Framed(w)) << photo;
    const QImage screen = Screen();
    const QRect g = w.geometry();
    const int h = TitleBarHeight(screen, w);
    // The dialog in openbox's frame, taken from the X screen; the dialog is
    // measured as it stands there. No photo: a window whose insides are the
    // toolkit's, not measured.
    if (!photo.empty()) {
        EXPECT_TRUE(nvtest::SaveWindowPicture(w, screen.copy(g.adjusted(-8, -h, 8, 8)), photo));
    }
    EXPECT_TRUE(Holds(TitleBar(w), whole)) << photo << ": the title is cut: \"" << title.toStdString() << "\", "
                                           << g.width() << " pixels wide";
}

class OpenboxTitles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!WindowManagerEnvironment::SkipReason().empty()) GTEST_SKIP() << WindowManagerEnvironment::SkipReason();
    }
};

TEST_F(OpenboxTitles, EveryDialogsTitleStandsWholeInItsTitleBar) {
    CMyListBox list;
    ScenarioCommand record{};
    auto editCommand = [&](CEditCommand::EditMode mode, int position) {
        auto d = std::make_unique<CEditCommand>();
        d->CommandList = &list;
        if (mode == CEditCommand::EDIT_MODIFY) {
            record.Message.Code = S_DISABLE_EXPORT;
            d->CommandRecord = &record;
            d->Mode = mode;
        }
        d->OnInitDialog();
        if (position >= 0) d->Commands()->setCurrentIndex(position);
        return d;
    };
    struct Case {
        const char* photo;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"CEditCommand-insert-openbox", [&] { return editCommand(CEditCommand::EDIT_INSERT_BEFORE, -1); }},
        {"CEditCommand-selectColumns-openbox", [&] { return editCommand(CEditCommand::EDIT_INSERT_BEFORE, 5); }},
        {"CEditCommand-modify-openbox", [&] { return editCommand(CEditCommand::EDIT_MODIFY, -1); }},
        {"CShiftDateTime-openbox", [&] { return std::make_unique<CShiftDateTime>(&list); }},
        {"CEditionOptions-openbox", [] { return std::make_unique<CEditionOptions>(false, [](bool) {}, [] {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        std::unique_ptr<QDialog> d = c.make();
        const QImage whole = WholeTitle(d->windowTitle());
        ExpectTitleWhole(*d, c.photo, whole);
        d->hide();
    }
}

// A short message under the program's title, as the tool shows it.
TEST_F(OpenboxTitles, AShortMessageBoxsTitleStandsWhole) {
    nv::QtMessageSink sink;
    nv::MessageRequest r;
    r.title = QString::fromLatin1(kToolTitle);
    r.text = QStringLiteral("Done.");
    r.icon = nv::MessageIcon::Error;
    const QImage whole = WholeTitle(r.title);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        ExpectTitleWhole(*box, "QMessageBox-openbox", whole);
        box->accept();
    });
    sink.Show(r);
    EXPECT_TRUE(seen);
}

// What a command page raises, under openbox: the page's refusal box, its
// Browse button's file dialog, and the box a file dialog raises itself (a
// dialog that wants an existing file, given a new name), which carries the
// file dialog's title. Each title stands whole.
TEST_F(OpenboxTitles, TheBoxesOfACommandPageStandWhole) {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    CAutomatonAppData app;
    nvtest::TempDir folder;
    g_ContextFilesFolder = folder.str();
    const QString caption = QStringLiteral("Export Receiver statistics into a file");
    const QImage whole = WholeTitle(caption);
    const QImage wholeTool = WholeTitle(QString::fromLatin1(kToolTitle));
    edtest::PageHost h(kReceiverPart, 3);
    auto* page = h.page<CComRegStats>();
    ASSERT_NE(page, nullptr);

    // Runs check on the next modal window of type T, then closes it.
    auto onNext = [](auto typed, std::function<void(QWidget&)> check) {
        using T = std::remove_pointer_t<decltype(typed)>;
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, check] {
            auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!w) return;
            timer->deleteLater();
            timer->stop();
            check(*w);
        });
        timer->start(20);
    };
    // OK with nothing filled in: each refusal box in turn.
    int refusals = 0;
    QTimer refusalWatch;
    QObject::connect(&refusalWatch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        ExpectTitleWhole(*box, "QMessageBox-refusal-openbox" + std::to_string(++refusals), wholeTool);
        box->accept();
    });
    refusalWatch.start(20);
    EXPECT_EQ(h.Ok(), nullptr);
    refusalWatch.stop();
    EXPECT_GE(refusals, 1);

    bool browsed = false;
    onNext(static_cast<QFileDialog*>(nullptr), [&](QWidget& dialog) {
        browsed = true;
        ExpectTitleWhole(dialog, "", whole);
        static_cast<QFileDialog&>(dialog).reject();
    });
    page->m_FileName->setText(QStringLiteral("nvstats.txt"));
    QTest::mouseClick(page->m_Browse, Qt::LeftButton);
    EXPECT_TRUE(browsed);

    // A file dialog that wants an existing file, under the same title.
    bool boxed = false;
    onNext(static_cast<QFileDialog*>(nullptr), [&](QWidget& dialog) {
        onNext(static_cast<QMessageBox*>(nullptr), [&](QWidget& box) {
            boxed = true;
            ExpectTitleWhole(box, "QMessageBox-FileNotFound-openbox", whole);
            static_cast<QMessageBox&>(box).accept();
        });
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (field) {
            field->setText(QStringLiteral("nvstats.txt"));
            QTest::keyClick(field, Qt::Key_Return);
        }
        static_cast<QFileDialog&>(dialog).reject();
    });
    FileChoice mustExist;
    mustExist.caption = caption;
    mustExist.folder = QString::fromStdString(folder.str());
    EXPECT_FALSE(ChooseFile(mustExist, h.dlg.get()));
    EXPECT_TRUE(boxed);
}

}  // namespace
