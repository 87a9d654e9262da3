// One QApplication for every test of the executable, made before the first
// test runs, with the GUI invoker installed.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/ui/house_style.h"
#include "platform/ui/gui_invoker.h"

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "tool_editor_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = new QApplication(argc, argv);
        nv::UseHouseStyle();
        nv::GuiInvoker::Install();
    }
    void TearDown() override {
        nv::GuiInvoker::Shutdown();
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
