/*
 * Starts one shared QApplication with the house style and window font, and gives each editor test
 * its own setup. The constructor points the message sink, the file chooser and the globals at
 * per-test state, then creates and shows the main window. The destructor destroys the window and
 * runs Settle before it unhooks the sink and the chooser. Settle delivers deferred deletions, then
 * processes pending events.
 */
#include "editor_fixture.h"

#include <QCoreApplication>
#include <QTest>

#include "platform/ui/house_style.h"
#include "platform/ui/dialog_units.h"
#include "tool/editor/frames/splitter_frame.h"

namespace nvtest {

QApplication& ToolApp() {
    static int argc = 1;
    static char name[] = "tool_editor_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        nv::UseHouseStyle();
        nv::UseWindowFont();
        return a;
    }();
    return *app;
}

EditorTest::EditorTest() {
    ToolApp();
    ResetHooks();
    nv::SetMessageSink(&boxes_);
    nv::SetProgramTitle(QString::fromLatin1(kToolTitle));
    g_ScenarioCounter = 0;
    g_UseLocalTime = 0;
    g_AutomationFilesFolder = home_.home().string();
    // Each request is recorded in asked_ and answered with the next queued choice; an empty queue
    // answers nullopt, which cancels the dialog.
    SetFileChooser([this](const FileChoice& c, QWidget*) -> std::optional<std::string> {
        asked_.push_back(c);
        if (choices_.empty()) return std::nullopt;
        auto next = choices_.front();
        choices_.pop_front();
        return next;
    });
    frame_ = std::make_unique<CMainFrame>();
    frame_->show();
}

EditorTest::~EditorTest() {
    frame_.reset();
    Settle();
    SetFileChooser({});
    nv::SetMessageSink(nullptr);
    ResetHooks();
}

std::vector<QString> EditorTest::Boxes() const {
    std::vector<QString> out;
    for (const nv::MessageRequest& r : boxes_.shown()) out.push_back(r.text);
    return out;
}

void EditorTest::Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace nvtest
