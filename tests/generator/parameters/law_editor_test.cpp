// The law table editor through its real widgets: opening, names, order and
// saving.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>

#include "generator/controls/tab_ctrl.h"
#include "generator/parameters/law_panes.h"
#include "law_test_support.h"

namespace {

using lawtest::LawEditorTest;
using lawtest::Live;
using lawtest::Name;
using lawtest::Settle;

// Each case opens the editor on one table and row, and checks the caption, the offered kinds, the
// selection, the first parameter's text, Help and its topic, the tab control's look and the button
// layout. Cancel then closes each opening with IDCANCEL. The laws seeded below are read from
// g_Context when the editor opens.
TEST_F(LawEditorTest, EachTableOpensWithItsCaptionKindsAndButtons) {
    // Seeds for the first two cases: start-time row 1 becomes Exponential with A 0.5, which the
    // first case expects to see as "0.5" in the first parameter.
    g_Context.VolumeLaws[3].Generator = lawtest::Law(LAW_PARETO, 10, 3);
    g_Context.StartTimeLaws[1].Generator = lawtest::Law(LAW_EXPONENTIAL, 0.5, 0);
    // A case gives the table, the row to open on and the flag passed to Open. It then gives the
    // expected caption, the number of kinds in the combo, whether Help shows, its topic (null
    // without Help), the first parameter's text and a screenshot name (null for none).
    struct Case {
        int table, selected;
        bool fromUnitary;
        const char* caption;
        int kinds;
        bool help;
        const char* topic;
        const char* param1;
        const char* picture;
    } cases[] = {
        {LAW_TABLE_START_TIME, 1, false, "Netvolley V2 Zentrel - Starting Time of the Connections", 2, true,
         "HELP-EDIT-LAWS-AUTOMATIC-STARTING", "0.5", "CSaisieLoiSecondEd-start-time"},
        {LAW_TABLE_VOLUME, 3, true, "Netvolley V2 Zentrel - Data Volume to send", 4, true,
         "HELP-EDIT-LAWS-UNITARY-VOLUME", "10", "CSaisieLoiSecondEd-volume-pareto"},
        {LAW_TABLE_VOLUME, 1, false, "Netvolley V2 Zentrel - Data Volume to send", 4, true,
         "HELP-EDIT-LAWS-AUTOMATIC-VOLUME", "5000000", nullptr},
        {LAW_TABLE_DELAY, 2, false, "Netvolley V2 Zentrel - Inter Packet Delay", 4, false, nullptr, "500",
         "CSaisieLoiSecondEd-delay"},
    };
    // The kinds in combo order. A table offering fewer kinds shows the first ones of this list, so
    // the start-time table's 2 are Uniform and Exponential.
    const char* kinds[] = {"Uniform Law", "Exponential Law", "Pareto Law", "Gauss Law"};
    // Filled by a case with Help, so a later case without Help can compare against it. The delay
    // case comes last for this reason; against -1 its comparisons would prove nothing.
    int okXWithHelp = -1, cancelXWithHelp = -1;
    for (const Case& c : cases) {
        // The caption names each failure, since all four cases run inside one test.
        SCOPED_TRACE(c.caption);
        auto ed = Open(c.table, c.selected, c.fromUnitary);
        EXPECT_EQ(ed->windowTitle(), c.caption);
        auto* combo = Find<QComboBox>(ed.get(), "IDC_LAW_TYPE");
        ASSERT_EQ(combo->count(), c.kinds);
        for (int k = 0; k < c.kinds; ++k) EXPECT_EQ(combo->itemText(k), kinds[k]);
        // The combo index equals the law's Type, so the kind values serve directly as positions in
        // the offered list.
        EXPECT_EQ(combo->currentIndex(), int(Live(c.table)[c.selected].Generator.Type));
        EXPECT_EQ(ed->lawList()->GetSelectedRow(), c.selected);
        EXPECT_EQ(ed->m_nCurrentLaw, c.selected);
        EXPECT_EQ(Find<QLineEdit>(ed->m_pParametersPane, "IDC_LAWP_PARAM1")->text(), c.param1);
        EXPECT_EQ(Find(ed.get(), "IDHELP")->isVisible(), c.help);
        EXPECT_EQ(ed->tabControl()->BackColor(), 0xA08000);
        EXPECT_EQ(ed->tabControl()->DrawMode(), 2);
        // This is static class state, not per dialog, so it is checked after every opening.
        EXPECT_EQ(CEnTabCtrl::g_TabLookFlags, 23);
        const int okX = Find(ed.get(), "IDC_LAW_OK")->x();
        const int cancelX = Find(ed.get(), "IDCANCEL")->x();
        // The volume table gives two topics, UNITARY or AUTOMATIC, chosen by the fromUnitary flag
        // and not by the table alone.
        if (c.help) {
            okXWithHelp = okX;
            cancelXWithHelp = cancelX;
            Click(ed.get(), "IDHELP");
            ASSERT_FALSE(topics_.empty());
            EXPECT_EQ(topics_.back(), c.topic);
        } else {
            // Without Help, OK and Cancel stand centred in the dialog.
            EXPECT_GT(okX, okXWithHelp);
            // OK moves right, but the gap from OK to Cancel stays the one seen with Help.
            EXPECT_EQ(cancelX - okX, cancelXWithHelp - okXWithHelp);
            const QWidget* cancel = Find(ed.get(), "IDCANCEL");
            // The midpoint from OK's left edge to Cancel's right edge must lie within 4 pixels of
            // the dialog's centre.
            EXPECT_NEAR(okX + (cancel->geometry().right() - okX) / 2, ed->width() / 2, 4);
        }
        if (c.picture) lawtest::Screenshot(ed.get(), c.picture);
        Click(ed.get(), "IDCANCEL");
        EXPECT_FALSE(ed->isVisible());
        EXPECT_EQ(ed->result(), IDCANCEL);
    }
}

TEST_F(LawEditorTest, TheListShowsNameTypeAndRangeInFixedColumns) {
    auto ed = Open(LAW_TABLE_VOLUME, 0);
    gxListCtrl* list = ed->lawList();
    ASSERT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(list->headerItem()->text(0), "Law Name");
    EXPECT_EQ(list->headerItem()->text(1), "Law Type");
    EXPECT_EQ(list->headerItem()->text(2), "Range");
    // The first two widths are fixed. The third is only bounded below, since it takes whatever
    // width is left.
    EXPECT_EQ(list->header()->sectionSize(0), 160);
    EXPECT_EQ(list->header()->sectionSize(1), 100);
    EXPECT_GE(list->header()->sectionSize(2), 140);
    // The header runs to the list's right side: the range column takes the rest.
    EXPECT_EQ(list->header()->length(), list->viewport()->width());
    // Header clicks are off, so the rows cannot be re-sorted and keep their table order.
    EXPECT_FALSE(list->header()->sectionsClickable());
    EXPECT_EQ(list->ItemText(1, 0), "Small volume");
    EXPECT_EQ(list->ItemText(1, 1), "Uniform Law");
    // Row 1 holds A 5000000 and B 10000000 (see the copies below), shown with units as "5.00 MB"
    // and "10.0 MB".
    EXPECT_EQ(list->ItemText(1, 2), "5.00 MB to 10.0 MB");
    // The selection stays on a click in empty space and when the focus leaves.
    ClickRow(list, 2);
    EXPECT_EQ(list->GetSelectedRow(), 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
    EXPECT_EQ(list->GetSelectedRow(), 2);
    // A Ctrl-click on the selected row would deselect it in a multi-selection list; here it must
    // keep the row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, RowCenter(list, 2));
    EXPECT_EQ(list->GetSelectedRow(), 2);
    Find(ed.get(), "IDC_LAW_TYPE")->setFocus();
    EXPECT_EQ(list->GetSelectedRow(), 2);
    // The editor's current law follows the list selection, so neither changed.
    EXPECT_EQ(ed->m_nCurrentLaw, 2);
}

TEST_F(LawEditorTest, OutOfRangeSelectionAndUnofferedKindsLeaveNoCurrentLaw) {
    // A start-time law of a kind the table does not offer (from another file).
    g_Context.StartTimeLaws[2].Generator = lawtest::Law(LAW_GAUSS, 30, 5);
    // The start-time table holds 4 laws. So -1 is no row, 4 and 19 are free entries within the 20,
    // and 25 lies past the table.
    for (int selected : {-1, 4, 19, 25}) {
        SCOPED_TRACE(selected);
        auto ed = Open(LAW_TABLE_START_TIME, selected);
        EXPECT_EQ(ed->m_nCurrentLaw, -1);
        EXPECT_EQ(ed->lawList()->GetSelectedRow(), -1);
        // With no current law, the kind combo and the parameters pane are disabled.
        EXPECT_FALSE(ed->lawTypeCombo()->isEnabled());
        EXPECT_FALSE(ed->m_pParametersPane->isEnabled());
        EXPECT_FALSE(ed->IsModified());
        // A row chosen in the list becomes the current law.
        ClickRow(ed->lawList(), 1);
        EXPECT_EQ(ed->m_nCurrentLaw, 1);
        EXPECT_TRUE(ed->lawTypeCombo()->isEnabled());
        EXPECT_TRUE(ed->m_pParametersPane->isEnabled());
        EXPECT_EQ(ed->lawTypeCombo()->currentIndex(), int(g_Context.StartTimeLaws[1].Generator.Type));
        // Re-selecting a row only loads it into the combo and pane.
        EXPECT_FALSE(ed->IsModified()) << "choosing a row changes no law";
        Click(ed.get(), "IDCANCEL");
    }
    auto ed = Open(LAW_TABLE_START_TIME, 2);
    // The list still names the stored kind, but the combo has no item for it, hence index -1.
    EXPECT_EQ(ed->lawList()->ItemText(2, 1), "Gauss Law");
    EXPECT_EQ(ed->lawTypeCombo()->currentIndex(), -1);
    EXPECT_FALSE(ed->m_pParametersPane->isEnabled());
    // The unoffered kind is not treated as bad parameters; the pane is simply disabled.
    EXPECT_FALSE(ed->m_bParametersInvalid);
    // Choosing a kind makes it a law of the table with that kind's defaults.
    ed->lawTypeCombo()->setCurrentIndex(int(LAW_EXPONENTIAL));
    EXPECT_TRUE(ed->m_pParametersPane->isEnabled());
    EXPECT_EQ(ed->m_WorkingLaws[2].Generator.Type, LAW_EXPONENTIAL);
    // The Exponential default A 0.1 replaces the Gauss values 30 and 5.
    EXPECT_EQ(ed->m_WorkingLaws[2].Generator.A, 0.1);
    EXPECT_EQ(ed->lawList()->ItemText(2, 1), "Exponential Law");
}

TEST_F(LawEditorTest, NewAndCopyNamesAreUnique) {
    auto ed = Open(LAW_TABLE_VOLUME, 1);
    gxListCtrl* list = ed->lawList();
    // The volume table holds 4 laws, so the three new laws are appended at entries 4, 5 and 6.
    for (int k = 0; k < 3; ++k) Click(ed.get(), "IDC_LAW_NEW");
    ASSERT_EQ(list->GetItemCount(), 7);
    // The first new name has no suffix; later clashes take " (n)" counting from 1.
    const char* newNames[] = {"New Law", "New Law (1)", "New Law (2)"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(list->ItemText(4 + k, 0), newNames[k]);
        EXPECT_EQ(Name(ed->m_WorkingLaws[4 + k]), newNames[k]);
        EXPECT_EQ(ed->m_WorkingLaws[4 + k].Generator.Type, LAW_UNIFORM);
        EXPECT_EQ(ed->m_WorkingLaws[4 + k].Generator.A, 1);
        EXPECT_EQ(ed->m_WorkingLaws[4 + k].Generator.B, 10);
        // A new law is always Uniform from 1 to 10. Its Description holds the kind and range on
        // two lines.
        EXPECT_STREQ(ed->m_WorkingLaws[4 + k].Description, "Uniform Law\nRange: 1 B to 10 B");
    }
    // Each New makes its law current, so the last one appended, 6, ends current.
    EXPECT_EQ(ed->m_nCurrentLaw, 6);
    EXPECT_TRUE(ed->saveButton()->isEnabled());

    // Each copy is taken from row 1 again, because New and Copy move the selection to the appended
    // row.
    ClickRow(list, 1);
    Click(ed.get(), "IDC_LAW_COPY");
    ClickRow(list, 1);
    Click(ed.get(), "IDC_LAW_COPY");
    ASSERT_EQ(list->GetItemCount(), 9);
    EXPECT_EQ(list->ItemText(7, 0), "Copy of Small volume");
    EXPECT_EQ(list->ItemText(8, 0), "Copy of Small volume (1)");
    for (int row : {7, 8}) {
        const LawEntry& copy = ed->m_WorkingLaws[row];
        EXPECT_EQ(copy.Generator.A, 5000000);
        EXPECT_EQ(copy.Generator.B, 10000000);
        EXPECT_STREQ(copy.Description, ed->m_WorkingLaws[1].Description);
        // A copy carries its source's parameters and description, so its range column matches the
        // source's.
        EXPECT_EQ(list->ItemText(row, 2), list->ItemText(1, 2));
    }
    EXPECT_EQ(ed->m_nCurrentLaw, 8);
    // Entry 0 can be copied too.
    ClickRow(list, 0);
    Click(ed.get(), "IDC_LAW_COPY");
    // Row 0 cannot be renamed, yet it can be copied; the copy gets an ordinary name.
    EXPECT_EQ(list->ItemText(9, 0), "Copy of Default");
}

TEST_F(LawEditorTest, CopiesOfALongNameStayUniqueWithin39Characters) {
    // 39 characters is the longest name the list's editor accepts (see the rename test below).
    const std::string long39(39, 'x');
    nv::CopyToField(g_Context.DelayLaws[1].Name, long39);
    auto ed = Open(LAW_TABLE_DELAY, 1);
    gxListCtrl* list = ed->lawList();
    std::vector<std::string> names;
    for (int k = 0; k < 12; ++k) {
        ClickRow(list, 1);
        Click(ed.get(), "IDC_LAW_COPY");
        // The delay table holds 4 laws, so copy k is stored at entry 4 + k.
        names.push_back(Name(ed->m_WorkingLaws[4 + k]));
    }
    // "Copy of " is 8 characters, so the source name is cut to 31 to keep the total at 39.
    EXPECT_EQ(names[0], "Copy of " + std::string(31, 'x'));
    // A suffix costs room too: " (1)" is 4 characters, leaving 27 x's. " (11)" is 5, leaving 26 in
    // the next check.
    EXPECT_EQ(names[1], "Copy of " + std::string(27, 'x') + " (1)");
    EXPECT_EQ(names[11], "Copy of " + std::string(26, 'x') + " (11)");
    const QStringList rows = list->Names();
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_LE(rows[i].size(), 39);
        EXPECT_EQ(rows.indexOf(rows[i]), i) << "duplicate " << rows[i].toStdString();
        // Each visible row must match its stored entry, not a longer text kept only in the widget.
        EXPECT_EQ(rows[i].toStdString(), Name(ed->m_WorkingLaws[i])) << "the row shows the stored name";
    }
}

TEST_F(LawEditorTest, RenameKeepsNamesUniqueAndEnterOrEscapeEndOnlyTheEdit) {
    auto ed = Open(LAW_TABLE_VOLUME, 2);
    gxListCtrl* list = ed->lawList();
    // Renames one row through the Rename button and the label editor, then ends the edit with the
    // given key. The dialog must stay open: Enter or Escape end only the edit, not the dialog.
    auto rename = [&](int row, const QString& text, int key) {
        if (list->GetSelectedRow() != row) ClickRow(list, row);
        Click(ed.get(), "IDC_LAW_RENAME");
        QLineEdit* edit = list->LabelEditor();
        EXPECT_NE(edit, nullptr);
        if (edit == nullptr) return;
        EXPECT_EQ(edit->maxLength(), 39);
        edit->selectAll();
        // Select-all followed by Backspace leaves the edit empty. That tests an empty name with a
        // real keystroke.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else if (text.toLatin1() == text.toUtf8())
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);  // QTest types ASCII keys only
        QTest::keyClick(edit, Qt::Key(key));
        Settle();
        EXPECT_TRUE(ed->isVisible()) << "the key ended the dialog";
        EXPECT_FALSE(list->IsEditing());
    };
    // Row 1 holds "Small volume", and the clash is found although the letters differ in case. So
    // names are compared without regard to case, and the new name gets " (1)".
    rename(2, QStringLiteral("SMALL VOLUME"), Qt::Key_Return);
    EXPECT_EQ(list->ItemText(2, 0), "SMALL VOLUME (1)");
    EXPECT_EQ(Name(ed->m_WorkingLaws[2]), "SMALL VOLUME (1)");
    // An empty name is refused and the previous name stays.
    rename(2, QString(), Qt::Key_Return);
    EXPECT_EQ(Name(ed->m_WorkingLaws[2]), "SMALL VOLUME (1)");
    // Escape drops the typed text; both the entry and the row keep "Variable".
    rename(3, QStringLiteral("Big"), Qt::Key_Escape);
    EXPECT_EQ(Name(ed->m_WorkingLaws[3]), "Variable");
    EXPECT_EQ(list->ItemText(3, 0), "Variable");
    // A character the record cannot hold is stored as "?", and shown so.
    rename(3, QString::fromUtf8("Gr\u00f6\u00dfe \u03b2"), Qt::Key_Return);
    // \xf6 and \xdf are the Latin-1 codes of the two German letters, which the record can hold.
    // The Greek letter cannot and becomes "?".
    EXPECT_EQ(Name(ed->m_WorkingLaws[3]), "Gr\xf6\xdf" "e ?");
    EXPECT_EQ(list->ItemText(3, 0), QString::fromUtf8("Gr\u00f6\u00dfe ?"));
    // The keypad Enter commits just like Return.
    rename(3, QStringLiteral("Big"), Qt::Key_Enter);
    EXPECT_EQ(Name(ed->m_WorkingLaws[3]), "Big");
    EXPECT_EQ(list->GetSelectedRow(), 3);
    EXPECT_TRUE(ed->saveButton()->isEnabled());
    // Row 0 keeps its name: Rename is greyed and the edit does not open.
    ClickRow(list, 0);
    EXPECT_FALSE(Find(ed.get(), "IDC_LAW_RENAME")->isEnabled());
    // EditLabel is called directly, because the button is disabled. Even so, no editor opens for
    // row 0.
    list->EditLabel(0);
    EXPECT_FALSE(list->IsEditing());
}

TEST_F(LawEditorTest, ATwentyFirstLawIsRefusedWithTheListFullText) {
    auto ed = Open(LAW_TABLE_START_TIME, 0);
    // 4 existing laws plus 16 new ones reach 20, the table's capacity, with no message yet.
    for (int k = 0; k < 16; ++k) Click(ed.get(), "IDC_LAW_NEW");
    ASSERT_EQ(ed->lawList()->GetItemCount(), 20);
    EXPECT_TRUE(sink_.shown().empty());
    // Both refused attempts, a New and then a Copy, show the same error. That makes two messages.
    Click(ed.get(), "IDC_LAW_NEW");
    ClickRow(ed->lawList(), 5);
    Click(ed.get(), "IDC_LAW_COPY");
    EXPECT_EQ(ed->lawList()->GetItemCount(), 20);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    for (const QString& t : texts)
        EXPECT_EQ(t, "The law list is full. Please delete an existing law before adding a new one.");
    EXPECT_EQ(sink_.shown()[0].icon, nv::MessageIcon::Error);
    // The 16th new law is named "New Law (15)", since the first had no suffix. It stays in the
    // last entry.
    EXPECT_EQ(Name(ed->m_WorkingLaws[19]), "New Law (15)");
}

TEST_F(LawEditorTest, DeleteMovesTheFollowingLawsDownAndMarksTheFreedEntry) {
    // The loop runs once, for entry 4, which gives the volume table a fifth law.
    for (int i = 4; i < 5; ++i) nv::CopyToField(g_Context.VolumeLaws[i].Name, "Fifth");
    g_Context.VolumeLaws[4].Generator = lawtest::Law(LAW_UNIFORM, 7, 8);
    auto ed = Open(LAW_TABLE_VOLUME, 0);
    gxListCtrl* list = ed->lawList();
    ClickRow(list, 2);
    // A queued No answers the confirmation, so the first Delete removes nothing.
    sink_.QueueAnswer(nv::MessageAnswer::No);
    Click(ed.get(), "IDC_LAW_DELETE");
    EXPECT_EQ(list->GetItemCount(), 5);
    sink_.QueueAnswer(nv::MessageAnswer::Yes);
    Click(ed.get(), "IDC_LAW_DELETE");
    ASSERT_EQ(Texts().size(), 2u);
    // The question quotes the row's name and ends with a space.
    EXPECT_EQ(Texts()[1], "Do you confirm that you want to delete the law \"High volume\"? ");
    EXPECT_EQ(sink_.shown()[1].icon, nv::MessageIcon::Question);
    ASSERT_EQ(list->GetItemCount(), 4);
    // The selection moves to the row above the deleted one.
    EXPECT_EQ(list->GetSelectedRow(), 1);
    EXPECT_EQ(ed->m_nCurrentLaw, 1);
    EXPECT_EQ(Name(ed->m_WorkingLaws[2]), "Variable");
    // Entries 3 and 4 moved down one place, taking their names and parameters with them.
    EXPECT_EQ(Name(ed->m_WorkingLaws[3]), "Fifth");
    EXPECT_EQ(ed->m_WorkingLaws[3].Generator.A, 7);
    const LawEntry freed = ed->m_WorkingLaws[4];
    // The freed entry at the end is not left all zero. Its Type holds the table's id, with the
    // name and parameters cleared.
    EXPECT_EQ(freed.Generator.Type, uint32_t(LAW_TABLE_VOLUME));
    EXPECT_EQ(freed.Name[0], '\0');
    EXPECT_EQ(freed.Generator.A, 0);
    // The last law: its entry becomes all zero.
    ClickRow(list, 3);
    sink_.QueueAnswer(nv::MessageAnswer::Yes);
    Click(ed.get(), "IDC_LAW_DELETE");
    const LawEntry zero{};
    // Deleting the last law clears its whole entry, byte for byte, and the selection moves up to
    // row 2.
    EXPECT_EQ(std::memcmp(&ed->m_WorkingLaws[3], &zero, sizeof zero), 0);
    EXPECT_EQ(Name(ed->m_WorkingLaws[2]), "Variable");
    EXPECT_EQ(list->GetSelectedRow(), 2);
    // A New Law takes the kind found in its entry: Uniform in the cleared
    // entry 3, the table kind (Exponential for volumes) in entry 4.
    Click(ed.get(), "IDC_LAW_NEW");
    EXPECT_EQ(ed->m_WorkingLaws[3].Generator.Type, LAW_UNIFORM);
    Click(ed.get(), "IDC_LAW_NEW");
    // Entry 4 still holds the table id in Type from the first delete. A New law there reads it as
    // its kind and gets Exponential, with that kind's default A of 0.1.
    EXPECT_EQ(ed->lawTypeCombo()->currentIndex(), int(LAW_EXPONENTIAL));
    EXPECT_EQ(ed->m_WorkingLaws[4].Generator.Type, LAW_EXPONENTIAL);
    EXPECT_EQ(ed->m_WorkingLaws[4].Generator.A, 0.1);
}

class LawDragTest : public LawEditorTest {
protected:
    // A drag with the list's own mouse events, from row s to a point.
    void Drag(CSaisieLoiSecondEd* ed, int s, QPoint to) {
        gxListCtrl* list = ed->lawList();
        QWidget* vp = list->viewport();
        const QPoint from = RowCenter(list, s);
        ASSERT_GE(list->RowAt(from), 0) << "row " << s << " is not in view";
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, from + QPoint(0, 12));
        QTest::mouseMove(vp, to);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
        Settle();
    }
    // The stored names of the first n working entries, in table order.
    std::vector<std::string> Order(CSaisieLoiSecondEd* ed, int n) {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) v.push_back(Name(ed->m_WorkingLaws[i]));
        return v;
    }
    // Delay entries 1 to 4 are named L1 to L4; entry 0 keeps "Default". Every entry is Uniform
    // with A = i and B = i + 10, so A shows which original entry a row came from.
    void SetUp() override {
        LawEditorTest::SetUp();
        const char* names[] = {"L0", "L1", "L2", "L3", "L4"};
        for (int i = 0; i < 5; ++i) {
            if (i > 0) nv::CopyToField(g_Context.DelayLaws[i].Name, names[i]);
            g_Context.DelayLaws[i].Generator = lawtest::Law(LAW_UNIFORM, double(i), double(i + 10));
        }
    }
};

TEST_F(LawDragTest, ADraggedLawLandsBeforeTheLawItIsDroppedOn) {
    struct Case {
        int from, onto;
        std::vector<std::string> order;
    } cases[] = {
        {4, 1, {"Default", "L4", "L1", "L2", "L3"}},
        {1, 4, {"Default", "L2", "L3", "L1", "L4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        auto ed = Open(LAW_TABLE_DELAY, 0);
        gxListCtrl* list = ed->lawList();
        QWidget* vp = list->viewport();
        const QPoint from = RowCenter(list, c.from);
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, from + QPoint(0, 12));
        // The 12-pixel move is enough to start the drag and create its floating image.
        ASSERT_TRUE(ed->m_bDragging);
        ASSERT_NE(ed->m_pDragImage, nullptr);
        QTest::mouseMove(vp, RowCenter(list, c.onto));
        EXPECT_EQ(list->DropHighlight(), c.onto);
        EXPECT_EQ(vp->cursor().shape(), Qt::ArrowCursor);
        // The image follows the pointer in global coordinates, offset by (10, 14).
        EXPECT_EQ(ed->m_pDragImage->pos(), vp->mapToGlobal(RowCenter(list, c.onto)) + QPoint(10, 14));
        // Outside the list the cursor turns to the forbidden shape and no row is highlighted. The
        // move back re-arms the drop.
        QTest::mouseMove(vp, QPoint(-40, -40));
        EXPECT_EQ(vp->cursor().shape(), Qt::ForbiddenCursor);
        EXPECT_EQ(list->DropHighlight(), -1);
        QTest::mouseMove(vp, RowCenter(list, c.onto));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, RowCenter(list, c.onto));
        Settle();
        EXPECT_FALSE(ed->m_bDragging);
        EXPECT_EQ(ed->m_pDragImage, nullptr);
        EXPECT_EQ(Order(ed.get(), 5), c.order);
        EXPECT_EQ(list->Names(), (QStringList{QString::fromStdString(c.order[0]), QString::fromStdString(c.order[1]),
                                              QString::fromStdString(c.order[2]), QString::fromStdString(c.order[3]),
                                              QString::fromStdString(c.order[4])}));
        // The landing row is one less when moving down: 1 onto 4 lands at 3, while 4 onto 1 lands
        // at 1.
        const int landed = c.from < c.onto ? c.onto - 1 : c.onto;
        EXPECT_EQ(list->GetSelectedRow(), landed);
        EXPECT_EQ(ed->m_nCurrentLaw, landed);
        // SetUp set A to the original index, so A equal to from proves the entry moved with its
        // row.
        EXPECT_EQ(ed->m_WorkingLaws[landed].Generator.A, c.from) << "the entry moved with its row";
        EXPECT_TRUE(ed->saveButton()->isEnabled());
    }
}

// Each save moves the live context's indexes with their laws (a deleted law
// leaves its choices on none), the editor's selection and what it tells the
// dialog that opened it; two saves in one session add up.
TEST_F(LawDragTest, EverySaveMovesTheLiveIndexesWithTheirLaws) {
    // Senders 0 to 3 point at delay laws 1 to 4, and receiver 0 points at L4.
    for (int i = 1; i <= 4; ++i) g_Context.SenderCnx[i - 1].Generator.DelayLawIndex = i;
    g_Context.ReceiverCnx[0].Generator.DelayLawIndex = 4;
    g_Context.SenderCnx[4].Generator.DelayLawIndex = 9;   // a free entry stays where it is
    g_Context.SenderCnx[5].Generator.VolumeLawIndex = 2;  // another table is not this one's
    auto ed = Open(LAW_TABLE_DELAY, 4);
    gxListCtrl* list = ed->lawList();
    // Then row 3 (L2) is deleted, giving Default, L4, L1, L3 before the first save.
    Drag(ed.get(), 4, RowCenter(list, 1));  // Default, L4, L1, L2, L3
    ASSERT_EQ(Order(ed.get(), 5), (std::vector<std::string>{"Default", "L4", "L1", "L2", "L3"}));
    ClickRow(list, 3);
    sink_.QueueAnswer(nv::MessageAnswer::Yes);
    Click(ed.get(), "IDC_LAW_DELETE");  // Default, L4, L1, L3
    Click(ed.get(), "IDC_LAW_SAVE");
    auto rows = [] {
        std::vector<int32_t> v;
        for (int i = 0; i < 5; ++i) v.push_back(g_Context.SenderCnx[i].Generator.DelayLawIndex);
        v.push_back(g_Context.ReceiverCnx[0].Generator.DelayLawIndex);
        return v;
    };
    // After the save, L1 goes from 1 to 2, L2 is deleted and becomes -1, L3 stays at 3, and L4
    // goes from 4 to 1. Free entry 9 is untouched.
    EXPECT_EQ(rows(), (std::vector<int32_t>{2, -1, 3, 1, 9, 1}));
    EXPECT_EQ(g_Context.SenderCnx[5].Generator.VolumeLawIndex, 2);
    EXPECT_EQ(ed->m_nSelectedLaw, 1) << "L4, the law the dialog had chosen";
    // SavedIndex maps an index from the opening to where that law now stands.
    EXPECT_EQ(ed->SavedIndex(2), -1);
    EXPECT_EQ(ed->SavedIndex(4), 1);

    // The second round deletes row 2 (L1), leaving Default, L4, L3.
    ClickRow(list, 2);
    sink_.QueueAnswer(nv::MessageAnswer::Yes);
    Click(ed.get(), "IDC_LAW_DELETE");  // Default, L4, L3
    Click(ed.get(), "IDC_LAW_SAVE");
    // The live indexes are remapped from the first save's positions: 2 becomes -1, 3 becomes 2 and
    // 1 stays 1.
    EXPECT_EQ(rows(), (std::vector<int32_t>{-1, -1, 2, 1, 9, 1}));
    // SavedIndex composes both saves from the opening: L1, originally 1, is gone, L3 goes from 3
    // to 2, L4 from 4 to 1, and 9 stays 9.
    EXPECT_EQ(ed->SavedIndex(1), -1);
    EXPECT_EQ(ed->SavedIndex(3), 2);
    EXPECT_EQ(ed->SavedIndex(4), 1);
    EXPECT_EQ(ed->SavedIndex(9), 9);
    // Nothing is unsaved now, so OK closes at once and keeps L4's new position.
    Click(ed.get(), "IDC_LAW_OK");
    EXPECT_EQ(ed->result(), IDOK);
    EXPECT_EQ(ed->m_nSelectedLaw, 1);
}

TEST_F(LawDragTest, DropsOnRowZeroEmptySpaceOrOutsideAndDragsOfRowZeroChangeNothing) {
    auto ed = Open(LAW_TABLE_DELAY, 0);
    gxListCtrl* list = ed->lawList();
    const auto before = Order(ed.get(), 5);
    const QPoint empty(30, list->viewport()->height() - 4);
    ASSERT_EQ(list->RowAt(empty), -1);
    // Row 0, empty space below the rows, and points left and right of the list are all refused
    // targets. Each drag still ends.
    for (QPoint to : {RowCenter(list, 0), empty, QPoint(-50, 30), QPoint(list->width() + 30, 10)}) {
        Drag(ed.get(), 3, to);
        EXPECT_FALSE(ed->m_bDragging);
        EXPECT_EQ(Order(ed.get(), 5), before);
    }
    // Row 0 cannot be dragged at all.
    Drag(ed.get(), 0, RowCenter(list, 3));
    EXPECT_EQ(Order(ed.get(), 5), before);
    // None of these gestures marks the table as modified.
    EXPECT_FALSE(ed->IsModified());
}

TEST_F(LawDragTest, TwentyLawsStayTwenty) {
    // Entries 5 to 19 are filled, so all 20 entries hold laws.
    for (int i = 5; i < 20; ++i) {
        nv::CopyToField(g_Context.DelayLaws[i].Name, "L" + std::to_string(i));
        g_Context.DelayLaws[i].Generator = lawtest::Law(LAW_UNIFORM, double(i), double(i + 10));
    }
    auto ed = Open(LAW_TABLE_DELAY, 0);
    gxListCtrl* list = ed->lawList();
    // Drag asserts that its row is on screen, so the list is scrolled to the bottom rows first.
    list->scrollToItem(list->topLevelItem(19));
    // The first drag gives L19, L16, L17, L18 at rows 16 to 19. The second drags L16 onto L18,
    // where it lands at 18.
    Drag(ed.get(), 19, RowCenter(list, 16));
    Drag(ed.get(), 17, RowCenter(list, 19));
    std::vector<std::string> names = Order(ed.get(), 20);
    EXPECT_EQ(names[16], "L19");
    EXPECT_EQ(names[17], "L17");
    EXPECT_EQ(names[18], "L16");
    EXPECT_EQ(names[19], "L18");
    EXPECT_EQ(list->GetItemCount(), 20);
    std::sort(names.begin(), names.end());
    // Sorting and unique prove that no law was lost or doubled and no name was blanked.
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& n : names) EXPECT_FALSE(n.empty());
}

TEST_F(LawEditorTest, SaveThenCancelKeepsWhatWasSaved) {
    auto ed = Open(LAW_TABLE_VOLUME, 1);
    Click(ed.get(), "IDC_LAW_NEW");
    EXPECT_TRUE(ed->saveButton()->isEnabled());
    // A modified table gives the Save button its own face and text colours.
    EXPECT_EQ(ed->saveButton()->FaceColor(), 0xFCFCF8u);
    EXPECT_EQ(ed->saveButton()->TextColor(), 0x800000u);
    Click(ed.get(), "IDC_LAW_SAVE");
    EXPECT_FALSE(ed->saveButton()->isEnabled());
    // Save writes the working laws into g_Context at once; the new law sits at entry 4.
    EXPECT_EQ(Name(g_Context.VolumeLaws[4]), "New Law");
    Click(ed.get(), "IDCANCEL");
    // The save left nothing unsaved, so Cancel asks nothing. The saved law stays, and the
    // selection keeps its opening value 1.
    EXPECT_TRUE(sink_.shown().empty());
    EXPECT_EQ(ed->result(), IDCANCEL);
    EXPECT_EQ(ed->m_nSelectedLaw, 1);
    EXPECT_EQ(Name(g_Context.VolumeLaws[4]), "New Law");
}

TEST_F(LawEditorTest, OkAndCancelAskAboutUnsavedChanges) {
    // A byte copy of the live table, so the No and Cancel paths can be checked to leave it
    // unchanged.
    LawEntry original[nv::kLawCount];
    std::memcpy(original, g_Context.VolumeLaws, sizeof original);
    {
        auto ed = Open(LAW_TABLE_VOLUME, 1);
        Click(ed.get(), "IDC_LAW_NEW");
        sink_.QueueAnswer(nv::MessageAnswer::No);
        Click(ed.get(), "IDC_LAW_OK");
        EXPECT_EQ(Texts().back(), "Would you like to save the changes? ");
        EXPECT_EQ(ed->result(), IDOK);
        // Answering No to the save question still closes with IDOK. It reports no selected law,
        // and the table is unchanged.
        EXPECT_EQ(ed->m_nSelectedLaw, -1);
        EXPECT_EQ(std::memcmp(original, g_Context.VolumeLaws, sizeof original), 0);
    }
    {
        auto ed = Open(LAW_TABLE_VOLUME, 1);
        Click(ed.get(), "IDC_LAW_NEW");
        sink_.QueueAnswer(nv::MessageAnswer::No);
        Click(ed.get(), "IDCANCEL");
        EXPECT_EQ(Texts().back(), "Are you sure to want to close this window without saving all your changes?");
        // Answering No to the close question keeps the dialog open.
        EXPECT_TRUE(ed->isVisible());
        sink_.QueueAnswer(nv::MessageAnswer::Yes);
        // Escape takes the same Cancel path; this time Yes closes without saving.
        QTest::keyClick(ed.get(), Qt::Key_Escape);
        EXPECT_FALSE(ed->isVisible());
        EXPECT_EQ(ed->result(), IDCANCEL);
        EXPECT_EQ(std::memcmp(original, g_Context.VolumeLaws, sizeof original), 0);
    }
    {
        auto ed = Open(LAW_TABLE_VOLUME, 1);
        Click(ed.get(), "IDC_LAW_NEW");
        ClickRow(ed->lawList(), 2);
        sink_.QueueAnswer(nv::MessageAnswer::Yes);
        ed->close();  // a close request is OK
        EXPECT_FALSE(ed->isVisible());
        EXPECT_EQ(ed->result(), IDOK);
        // Answering Yes saves the new law, and the row clicked before closing becomes the selected
        // law.
        EXPECT_EQ(ed->m_nSelectedLaw, 2);
        EXPECT_EQ(Name(g_Context.VolumeLaws[4]), "New Law");
    }
    const std::size_t asked = sink_.shown().size();
    auto ed = Open(LAW_TABLE_VOLUME, 3);
    Click(ed.get(), "IDC_LAW_OK");
    // No question was shown, so the count of shown messages is unchanged.
    EXPECT_EQ(sink_.shown().size(), asked) << "nothing unsaved: no question";
    EXPECT_EQ(ed->m_nSelectedLaw, 3);
}

TEST_F(LawEditorTest, ASecondOpeningHasFreshWorkingPanes) {
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        auto ed = Open(LAW_TABLE_DELAY, 1);
        // The pane pointer is the editor's own, and it is cleared when the dialog closes (checked
        // below). Each opening must build a new pane at the shared origin.
        CSL2Parameters* pane = ed->m_pParametersPane;
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_EQ(pane->pos(), g_LawPaneOrigin);
        EXPECT_EQ(ed->tabControl()->count(), 2);
        Type(Find<QLineEdit>(pane, "IDC_LAWP_PARAM2"), QStringLiteral("40"));
        EXPECT_EQ(ed->m_WorkingLaws[1].Generator.B, 40);
        // Delay entry 1 has A 10, so the typed B 40 shows as "10 ms to 40 ms".
        EXPECT_EQ(ed->lawList()->ItemText(1, 2), "10 ms to 40 ms");
        // Enter in a pane is the editor's OK.
        sink_.QueueAnswer(nv::MessageAnswer::Yes);
        QTest::keyClick(Find<QLineEdit>(pane, "IDC_LAWP_PARAM2"), Qt::Key_Return);
        Settle();
        EXPECT_FALSE(ed->isVisible());
        EXPECT_EQ(ed->result(), IDOK);
        EXPECT_EQ(ed->m_pParametersPane, nullptr);
        EXPECT_EQ(g_Context.DelayLaws[1].Generator.B, 40);
        // Restoring B to 20 lets the second opening start from the same stored value, so its typed
        // 40 is again a change that raises the save question.
        g_Context.DelayLaws[1].Generator.B = 20;
    }
}

}  // namespace
