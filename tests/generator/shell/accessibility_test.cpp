// What an assistive tool finds in the real main dialog: the items of the Edit
// sub-menus in their menu and at their place after tab changes, and the value
// fields of the statistics groups named by their own labels.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "generator/controls/tab_ctrl.h"
#include "generator/resources/resource_ids.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;

class Accessibility : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        ShowDialog();
    }
    void TearDown() override { CloseDialog(); }

    std::vector<QMenu*> EditSubMenus() {
        std::vector<QMenu*> menus;
        auto* edit = dlg_->findChild<QMenu*>("IDM_EDIT");
        if (!edit) return menus;
        for (QAction* a : edit->actions())
            if (a->menu()) menus.push_back(a->menu());
        return menus;
    }
    // Walks each sub-menu as a tool does: every item is a child of its menu,
    // names its command and lies inside the menu on the screen.
    void ExpectMenusWalkable(const char* when) {
        SCOPED_TRACE(when);
        const std::vector<QMenu*> menus = EditSubMenus();
        ASSERT_EQ(menus.size(), 3u);
        for (QMenu* menu : menus) {
            menu->popup(dlg_->mapToGlobal(QPoint(20, 20)));
            Spin(3);
            QAccessibleInterface* m = QAccessible::queryAccessibleInterface(menu);
            ASSERT_NE(m, nullptr);
            ASSERT_EQ(m->childCount(), static_cast<int>(menu->actions().size())) << menu->title().toStdString();
            for (int i = 0; i < m->childCount(); ++i) {
                QAccessibleInterface* item = m->child(i);
                ASSERT_NE(item, nullptr);
                const QAction* action = menu->actions().at(i);
                SCOPED_TRACE(action->text().toStdString());
                EXPECT_EQ(item->object(), action);
                EXPECT_EQ(item->parent() ? item->parent()->object() : nullptr, menu);
                const QRect r = item->rect();
                EXPECT_FALSE(r.isEmpty());
                EXPECT_TRUE(menu->geometry().contains(r.center()));
            }
            menu->close();
            Spin(2);
        }
    }
};

TEST_F(Accessibility, EditItemsStayInTheirMenusAcrossTabChanges) {
    ExpectMenusWalkable("at start");
    for (int tab : {2, 0, 1, 2}) {
        dlg_->tabControl()->setCurrentIndex(tab);
        Spin(5);
        ExpectMenusWalkable(("tab " + std::to_string(tab)).c_str());
    }
}

TEST_F(Accessibility, StatisticsValuesAreNamedByTheirLabels) {
    const struct {
        int label, value;
    } pairs[] = {
        {IDC_RECEIVER_ACTIVE_LABEL, IDC_RECEIVER_ACTIVE_CNX}, {IDC_RECEIVER_TOTAL_TX_LABEL, IDC_RECEIVER_TOTAL_TX},
        {IDC_RECEIVER_TOTAL_RX_LABEL, IDC_RECEIVER_TOTAL_RX}, {IDC_SENDER_ACTIVE_LABEL, IDC_SENDER_ACTIVE_CNX},
        {IDC_SENDER_TOTAL_TX_LABEL, IDC_SENDER_TOTAL_TX},     {IDC_SENDER_TOTAL_RX_LABEL, IDC_SENDER_TOTAL_RX},
    };
    for (const auto& p : pairs) {
        auto* label = qobject_cast<QLabel*>(dlg_->Control(p.label));
        QWidget* value = dlg_->Control(p.value);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(value, nullptr);
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(value);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(QAccessible::Name), label->text()) << value->objectName().toStdString();
    }
}

// No field of the dialog or of its pages is announced by the title of the
// group around it (what a field without a label of its own would get).
TEST_F(Accessibility, NoFieldIsNamedByItsGroupTitle) {
    for (int tab : {0, 1, 2, 3}) {
        dlg_->tabControl()->setCurrentIndex(tab);
        Spin(5);
    }
    int fields = 0;
    for (QWidget* w : dlg_->findChildren<QWidget*>()) {
        auto* group = qobject_cast<QGroupBox*>(w->parentWidget());
        if (!group || group->title().isEmpty() || qobject_cast<QGroupBox*>(w)) continue;
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
        if (!i) continue;
        ++fields;
        EXPECT_NE(i->text(QAccessible::Name), group->title()) << w->objectName().toStdString();
    }
    EXPECT_GT(fields, 20);
}

}  // namespace
