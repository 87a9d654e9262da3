// One QApplication for every test of the executable, made before the first
// test runs, with the programs' style and font.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/ui/house_style.h"
#include "platform/ui/dialog_units.h"

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = new QApplication(argc, argv);
        nv::UseHouseStyle();
        nv::UseWindowFont();
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
