// The suggestion list of a row's address field, as a person meets it on the
// real main dialog: it shows while an address is typed and goes as soon as
// the field is left (Tab, a click on the row's Parameters button that opens
// the traffic dialog) or its window is hidden.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <functional>

#include "generator/controls/ac_edit.h"
#include "generator/controls/app_state.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/parameters/parameter_unitary.h"
#include "generator/parameters/traffic_dialogs_install.h"
#include "generator/pages/sender/sender_parameters.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;

class AddressSuggestions : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        // As the settings of a new user have it.
        autoComplete_ = nv::controls::AutoCompleteEnabled();
        nv::controls::SetAutoCompleteEnabled(true);
        nv::params::InstallTrafficParameterDialogs();
        ShowDialog();
        if (HasFatalFailure()) return;
        dlg_->tabControl()->setCurrentIndex(0);
        Spin(5);
        params_ = qobject_cast<CSenderParameters*>(dlg_->Page(PageSlot::SenderParameters));
        ASSERT_NE(params_, nullptr);
        // An address typed into row #01 and left is what row #02 suggests.
        Type(params_->Destination(0), "127.0.0.1");
        QTest::keyClick(params_->Destination(0), Qt::Key_Tab);
        Spin(5);
    }
    void TearDown() override {
        nv::params::SetUnitaryRunner({});
        CloseDialog();
        nv::controls::SetAutoCompleteEnabled(autoComplete_);
    }
    void Type(CACEdit* edit, const QString& text) {
        if (!dlg_->isActiveWindow()) {
            dlg_->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dlg_.get(), 5000));
        }
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        Spin(3);
    }

    CSenderParameters* params_ = nullptr;
    bool autoComplete_ = false;
};

TEST_F(AddressSuggestions, TheListGoesWhenItsFieldIsLeftOrItsWindowHidden) {
    struct Case {
        const char* how;
        std::function<void(CACEdit*)> leave;
    };
    const Case cases[] = {
        {"Tab", [](CACEdit* edit) { QTest::keyClick(edit, Qt::Key_Tab); }},
        {"Parameters #02 clicked",
         [this](CACEdit* edit) {
             bool opened = false;
             nv::params::SetUnitaryRunner([&](CParameterUnitary& d) {
                 opened = true;
                 d.open();
                 Spin(5);
                 // Nothing of the page lies over the dialog opened next.
                 EXPECT_FALSE(edit->m_SuggestionList.isVisible());
                 d.reject();
                 return d.result();
             });
             QTest::mouseClick(params_->Parameters(1), Qt::LeftButton);
             nv::params::SetUnitaryRunner({});
             EXPECT_TRUE(opened);
         }},
        {"window hidden", [this](CACEdit*) { dlg_->hide(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        dlg_->show();
        CACEdit* edit = params_->Destination(1);
        Type(edit, "127");
        ASSERT_TRUE(edit->m_SuggestionList.isVisible()) << "typing an address suggests the one typed before";
        c.leave(edit);
        Spin(5);
        EXPECT_FALSE(edit->m_SuggestionList.isVisible());
    }
}

}  // namespace
