// The column headers of the connection pages after their menu, as a person
// meets them on the real main dialog: the header lights under the pointer,
// its menu opens on a click, the pointer moves on and the menu is dismissed
// (or, without a menu, the pointer goes straight on to a row's field); the
// header then looks as it did before the pointer came.
#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <string>

#include "generator/controls/my_edit.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/pages/connection/row_commands.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_parameters.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;

class ColumnHeaderMenus : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        ShowDialog();
        g_ReceiverIdle.store(1);  // the receiver part idle, as after its start-up
    }
    void TearDown() override {
        ClosePopup();
        CloseDialog();
    }
};

QImage Look(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST_F(ColumnHeaderMenus, AHeaderLooksAsBeforeOnceItsMenuIsDismissed) {
    enum class Dismiss { Escape, ClickElsewhere, NoMenu };
    for (const bool receiver : {false, true}) {
        dlg_->tabControl()->setCurrentIndex(receiver ? 2 : 0);
        Spin(5);
        QWidget* page = receiver ? static_cast<QWidget*>(pages_->Receiver()) : pages_->SenderParameters();
        ASSERT_NE(page, nullptr);
        for (const int area : {kPortsHeader, kProtocolsHeader}) {
            for (const Dismiss dismiss : {Dismiss::Escape, Dismiss::ClickElsewhere, Dismiss::NoMenu}) {
                SCOPED_TRACE(std::string(receiver ? "receiver" : "sender") + " header " + std::to_string(area) +
                             (dismiss == Dismiss::Escape           ? " Escape"
                              : dismiss == Dismiss::ClickElsewhere ? " click elsewhere"
                                                                   : " no menu, straight onto a row"));
                CMyEdit* header = receiver ? pages_->Receiver()->Header(area) : pages_->SenderParameters()->Header(area);
                QWidget* rowField = receiver ? static_cast<QWidget*>(pages_->Receiver()->Port(6))
                                             : static_cast<QWidget*>(pages_->SenderParameters()->Port(6));
                QTest::mouseMove(rowField, rowField->rect().center());
                Spin(3);
                const QImage before = Look(header);

                QTest::mouseMove(header, header->rect().center());
                Spin(3);
                ASSERT_EQ(header->m_bWhiteText, 1) << "the header lights under the pointer";
                QMenu* menu = dismiss == Dismiss::NoMenu ? nullptr : ClickHeader(header);
                ASSERT_TRUE(menu || dismiss == Dismiss::NoMenu);
                // The pointer goes on to a row field (while the menu is open).
                QTest::mouseMove(rowField, rowField->rect().center());
                Spin(3);
                if (dismiss == Dismiss::NoMenu) {
                } else if (dismiss == Dismiss::Escape) {
                    QTest::keyClick(menu, Qt::Key_Escape);
                } else {
                    QWindow* window = menu->windowHandle();
                    ASSERT_NE(window, nullptr);
                    QTest::mouseClick(window, Qt::LeftButton, {},
                                      window->mapFromGlobal(rowField->mapToGlobal(rowField->rect().center())));
                }
                Spin(5);
                ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
                EXPECT_EQ(header->m_bWhiteText, 0);
                EXPECT_EQ(Look(header), before) << "the header's text is drawn as before the menu";
            }
        }
    }
    SaveShot(dlg_.get(), "CNetvolleyDlg-receiver-header-menu-dismissed");
}

}  // namespace
