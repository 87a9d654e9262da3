// What an assistive tool finds in the real main dialog: the items of the Edit
// sub-menus in their menu and at their place after tab changes, the value
// fields of the statistics groups named by their own labels with their figure
// as value, the statistics lists as tables of rows and cells, and the fields
// of the connection rows named by their column and row.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <vector>

#include "generator/controls/ac_edit.h"
#include "generator/controls/fields/announce.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/resources/resource_ids.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"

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

// What a screen reader hears announced: value changes, by the name of what
// changed, with the new value.
struct Announcement {
    QString name;
    QString value;
};
std::vector<Announcement> g_heard;

void Hear(QAccessibleEvent& e) {
    if (e.type() != QAccessible::ValueChanged) return;
    QAccessibleInterface* i = e.accessibleInterface();
    g_heard.push_back({i ? i->text(QAccessible::Name) : QString(),
                       static_cast<QAccessibleValueChangeEvent&>(e).value().toString()});
}

bool Heard(const QString& name, const QString& value = {}) {
    for (const Announcement& a : g_heard)
        if (a.name == name && (value.isEmpty() || a.value == value)) return true;
    return false;
}

// A screen reader attached while connection #01 sends UDP to the receiver's
// row #03 of the same program, both started from their tabs.
class AccessibleFigures : public Accessibility {
protected:
    void SetUp() override {
        PrepareWorld();
        port_ = nvtest::FreeUdpLoopbackPort();
        MakeSenderRowReady(0, nv::kProtocolUdp);
        g_Context.SenderCnx[0].Port = port_;
        g_Context.SenderCnx[0].Generator.DelayFixed = 20;
        for (auto& r : g_Context.ReceiverCnx) r.WorkingMode = nv::kModeDisable;
        CnxParameters& rx = g_Context.ReceiverCnx[2];
        nv::CopyToField(rx.Address, "ANY_ADDRESS");
        rx.Port = port_;
        rx.Protocol = nv::kProtocolUdp;
        rx.WorkingMode = nv::kModeAbsorber;
        ShowDialog();
        if (HasFatalFailure()) return;
        g_heard.clear();
        // The listener hears what the platform's accessibility would pass on
        // to a screen reader (the offscreen platform has none).
        nv::SetAnnouncementListener(Hear);
        dlg_->findChild<QTimer*>("TIMER_MAIN_TICK")->stop();
        dlg_->SetTickSource([this] { return now_; });
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(10'000);
        nv::StopReceiving();
        nv::SetAnnouncementListener({});
        CloseDialog();
    }
    // One refresh period of the main timer, then the pages drawn.
    void Refresh() {
        now_ += 1000;
        dlg_->OnTimer();
        Spin(5);
    }
    QAccessibleInterface* Field(int id) { return QAccessible::queryAccessibleInterface(dlg_->Control(id)); }
    QString Text(QWidget* w) { return qobject_cast<QLabel*>(w)->text().trimmed(); }

    int port_ = 0;
    uint32_t now_ = 1000;
};

TEST_F(AccessibleFigures, ValueFieldsListsAndRowFieldsReadAsAScreenReaderReadsThem) {
    dlg_->tabControl()->setCurrentIndex(2);
    Spin(5);
    CReceiver* rx = pages_->Receiver();
    QTest::mouseClick(rx->StartButton(), Qt::LeftButton);
    dlg_->tabControl()->setCurrentIndex(1);
    Spin(5);
    CSenderStatistics* tx = pages_->SenderStatistics();
    ASSERT_TRUE(tx->StartButton(0)->isEnabled());
    QTest::mouseClick(tx->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return g_RuntimeStatistics.RxCnx[2].RxPackets.load() >= 3; }));
    Refresh();
    Refresh();

    // The groups' value fields: the caption as name, the figure as value and
    // text, each new figure announced.
    const struct {
        int value;
        const char* caption;
    } fields[] = {{IDC_SENDER_ACTIVE_CNX, "Active Connections"},         {IDC_SENDER_TOTAL_TX, "Total Sending Throughput"},
                  {IDC_RECEIVER_ACTIVE_CNX, "Active Connections"},       {IDC_RECEIVER_TOTAL_RX, "Total Receiving Throughput"}};
    for (const auto& f : fields) {
        QAccessibleInterface* i = Field(f.value);
        ASSERT_NE(i, nullptr);
        SCOPED_TRACE(f.caption);
        EXPECT_EQ(i->text(QAccessible::Name), f.caption);
        const QString figure = Text(dlg_->Control(f.value));
        EXPECT_FALSE(figure.isEmpty());
        EXPECT_EQ(i->text(QAccessible::Value), figure);
        ASSERT_NE(i->textInterface(), nullptr);
        EXPECT_EQ(i->textInterface()->text(0, i->textInterface()->characterCount()), figure);
        EXPECT_TRUE(Heard(f.caption, figure));
    }
    EXPECT_EQ(Field(IDC_SENDER_ACTIVE_CNX)->text(QAccessible::Value), "1");
    EXPECT_EQ(Field(IDC_RECEIVER_ACTIVE_CNX)->text(QAccessible::Value), "1");
    // The sender group's protocol count is read as the group shows it.
    EXPECT_EQ(Field(IDC_SENDER_PROTOCOL_COUNTS)->text(QAccessible::Name), "[ TCP (0) UDP (1) SCTP (0) ICMP (0) ]");
    EXPECT_EQ(Field(IDC_RECEIVER_PROTOCOL_COUNTS)->text(QAccessible::Name), "[ TCP (0) UDP (1) SCTP (0) ]");

    // The sender tab's lists: row #01's destination and its figures.
    QAccessibleInterface* addresses = QAccessible::queryAccessibleInterface(tx->findChild<QWidget*>("IDC_SENDER_ADDRESS_LIST"));
    ASSERT_NE(addresses, nullptr);
    ASSERT_EQ(addresses->childCount(), 16);
    QAccessibleInterface* destination = addresses->child(0);
    ASSERT_EQ(destination->childCount(), 2);
    EXPECT_EQ(destination->child(0)->text(QAccessible::Name), "IP Address or Host Name, connection #01");
    EXPECT_EQ(destination->child(0)->text(QAccessible::Value), "127.0.0.1");
    EXPECT_EQ(destination->child(1)->text(QAccessible::Name), "Port, connection #01");
    EXPECT_EQ(destination->child(1)->text(QAccessible::Value), QString::number(port_));
    QAccessibleInterface* sent = QAccessible::queryAccessibleInterface(tx->StatsList());
    ASSERT_EQ(sent->childCount(), 16);
    QStringList figures;
    for (int c = 0; c < sent->child(0)->childCount(); ++c) {
        QAccessibleInterface* cell = sent->child(0)->child(c);
        // The heading's name, on one line as the heading is read.
        EXPECT_EQ(cell->text(QAccessible::Name), tx->Heading(c)->accessibleName() + ", connection #01");
        EXPECT_FALSE(cell->text(QAccessible::Name).contains('\n'));
        figures << cell->text(QAccessible::Value);
        // The text interface (what the accessibility bus passes on) gives the same.
        ASSERT_NE(cell->textInterface(), nullptr);
        EXPECT_EQ(cell->textInterface()->text(0, cell->textInterface()->characterCount()), figures.back());
    }
    EXPECT_GE(figures.size(), 5);
    EXPECT_FALSE(figures.join("").isEmpty()) << "the running row's figures are read";

    // The receiver tab's list: a table of 16 rows whose cells are named by
    // their column and row and read the figures drawn.
    dlg_->tabControl()->setCurrentIndex(2);
    Spin(5);
    g_heard.clear();
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        return Heard(rx->Heading(0)->accessibleName() + ", connection #03");
    }, 10'000)) << "a figure of row #03 that changes is announced";
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rx->StatsList());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::Table);
    EXPECT_EQ(list->text(QAccessible::Name), "Statistics (based on application data)");
    ASSERT_EQ(list->childCount(), 16);
    EXPECT_EQ(list->child(0)->text(QAccessible::Value), "Connection has been disabled.") << "a whole-row text";
    ASSERT_NE(list->child(0)->textInterface(), nullptr);
    EXPECT_EQ(list->child(0)->textInterface()->text(0, -1), "Connection has been disabled.");
    QAccessibleInterface* row = list->child(2);
    EXPECT_EQ(row->text(QAccessible::Name), "Connection #03");
    EXPECT_EQ(row->parent()->object(), rx->StatsList());
    ASSERT_EQ(row->childCount(), 5);
    bool anyFigure = false;
    for (int c = 0; c < 5; ++c) {
        QAccessibleInterface* cell = row->child(c);
        EXPECT_EQ(cell->text(QAccessible::Name), rx->Heading(c)->accessibleName() + ", connection #03");
        EXPECT_EQ(cell->parent(), row);
        EXPECT_EQ(row->indexOfChild(cell), c);
        EXPECT_TRUE(rx->StatsList()->rect().contains(rx->StatsList()->mapFromGlobal(cell->rect().center())));
        anyFigure = anyFigure || !cell->text(QAccessible::Value).isEmpty();
        EXPECT_TRUE(list->child(0)->child(c)->text(QAccessible::Value).isEmpty()) << "row #01 receives nothing";
    }
    EXPECT_TRUE(anyFigure);

    // The rows' own fields: named by their column and row, their text the value.
    CSenderParameters* params = pages_->SenderParameters();
    const struct {
        QWidget* field;
        const char* name;
    } rowFields[] = {
        {params->Destination(0), "IP Address or Host Name, connection #01"},
        {params->Port(0), "Port, connection #01"},
        {params->InterfaceButton(2), "Interface, connection #03"},
        {rx->Port(2), "Port, connection #03"},
        {rx->InterfaceButton(2), "Interface, connection #03"},
    };
    for (const auto& f : rowFields) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(f.field);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->text(QAccessible::Name), f.name);
    }
    // A combo box is read by its name, its choice as its value.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rx->Protocol(2))->text(QAccessible::Name),
              "Protocol, connection #03");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rx->Protocol(2))->text(QAccessible::Value), "UDP");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(params->Destination(0))->text(QAccessible::Value), "127.0.0.1");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rx->Port(2))->text(QAccessible::Value), QString::number(port_));
    SaveShot(dlg_.get(), "CNetvolleyDlg-receiver-read-aloud");
}

// Every field and button of the dialog and its pages has a name a screen
// reader can say.
TEST_F(Accessibility, EveryFieldAndButtonHasAName) {
    for (int tab : {0, 1, 2, 3}) {
        dlg_->tabControl()->setCurrentIndex(tab);
        Spin(5);
    }
    int checked = 0;
    for (QWidget* w : dlg_->findChildren<QWidget*>()) {
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractButton*>(w))
            continue;
        if (w->parentWidget() && w->parentWidget()->inherits("QComboBox")) continue;  // a combo's own edit
        if (w->objectName().startsWith("qt_")) continue;                             // Qt's own parts
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(i, nullptr);
        ++checked;
        EXPECT_FALSE(i->text(QAccessible::Name).trimmed().isEmpty()) << w->objectName().toStdString();
    }
    EXPECT_GT(checked, 200);
}

}  // namespace
