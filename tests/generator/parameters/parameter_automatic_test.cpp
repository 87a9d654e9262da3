// The automatic mode's parameters, and both dialogs with the law editor.
#include <QComboBox>
#include <QLabel>

#include "generator/parameters/law_editor.h"
#include "generator/parameters/law_list.h"
#include "tests/generator/parameters/parameter_dialogs_support.h"

using namespace paramtest;

namespace {

// Opens the dialog without waiting for it and lets its posted events run. The dialog's state can
// then be checked and driven directly.
std::unique_ptr<CParameterAutomatic> OpenAutomatic() {
    auto d = std::make_unique<CParameterAutomatic>();
    d->open();
    Settle();
    return d;
}

// Drops the last named entry of a live table, as a Save in the editor does.
void DeleteLastLaw(LawEntry* table) {
    // Counts the leading named entries, stopping at kLawCount. An empty table is left as it is.
    int n = 0;
    while (n < nv::kLawCount && table[n].Name[0]) ++n;
    // Clearing the entry to a value-initialised LawEntry empties its name, so it no longer counts
    // as a law.
    if (n > 0) table[n - 1] = LawEntry{};
}

}  // namespace

TEST_F(ParameterDialogTest, AutomaticOkAloneStoresTheThreeValues) {
    g_Context.AutoStartLawIndex = 0;
    g_Context.AutoVolumeLawIndex = 1;
    g_Context.AutoDataSize = 1460;
    auto d = OpenAutomatic();
    EXPECT_EQ(d->windowTitle(), "Netvolley V2 Zentrel - Traffic Generator Parameters for the Automatic Mode");
    EXPECT_EQ(d->volumeLaws()->currentIndex(), 1);
    EXPECT_FALSE(d->volumeText()->text().isEmpty());
    EXPECT_TRUE(nvtest::SaveScreenshot(*d, "CParameterAutomatic-open"));
    d->startLaws()->setCurrentIndex(2);
    d->volumeLaws()->setCurrentIndex(3);
    d->dataSize()->setText("0");
    // CheckRange follows each setText, so OK's state reflects the text just set. Both 0 and 70000
    // fall outside the field's range, and 65535 lies inside it.
    d->dataSize()->CheckRange();
    EXPECT_FALSE(d->okButton()->isEnabled());
    d->dataSize()->setText("70000");
    d->dataSize()->CheckRange();
    EXPECT_FALSE(d->okButton()->isEnabled());
    d->dataSize()->setText("65535");
    d->dataSize()->CheckRange();
    EXPECT_TRUE(d->okButton()->isEnabled());
    // Cancel leaves all three context values as they were before the dialog opened.
    d->reject();
    EXPECT_EQ(g_Context.AutoStartLawIndex, 0);
    EXPECT_EQ(g_Context.AutoVolumeLawIndex, 1);
    EXPECT_EQ(g_Context.AutoDataSize, 1460);

    // A second dialog, opened on the unchanged context, shows that OK alone stores the start law,
    // the volume law and the size.
    auto ok = OpenAutomatic();
    ok->startLaws()->setCurrentIndex(2);
    ok->volumeLaws()->setCurrentIndex(3);
    ok->dataSize()->setText("65535");
    ok->okButton()->click();
    EXPECT_EQ(ok->result(), IDOK);
    EXPECT_EQ(g_Context.AutoStartLawIndex, 2);
    EXPECT_EQ(g_Context.AutoVolumeLawIndex, 3);
    EXPECT_EQ(g_Context.AutoDataSize, 65535);
    // A third dialog is used only for its Help button.
    auto help = OpenAutomatic();
    qobject_cast<QAbstractButton*>(help->findChild<QWidget*>("IDC_AUTO_HELP"))->click();
    EXPECT_EQ(topics_, std::vector<std::string>{"HELP-AUTOMATICPARAM"});
    help->reject();
}

// A data size a context file held that no packet can have shows whole and
// red, OK stays grey, and Cancel keeps it.
TEST_F(ParameterDialogTest, AutomaticShowsAStoredSizeItRefusesWholeAndRed) {
    // Zero is below the field's range and the other two are above it. Each one is shown as stored,
    // not clamped.
    for (const int32_t stored : {0, 65536, 1000000}) {
        SCOPED_TRACE(stored);
        g_Context.AutoDataSize = stored;
        auto d = OpenAutomatic();
        EXPECT_EQ(d->dataSize()->text(), QString::number(stored));
        EXPECT_TRUE(d->dataSize()->m_bShownInvalid);
        EXPECT_FALSE(d->okButton()->isEnabled());
        d->reject();
        EXPECT_EQ(g_Context.AutoDataSize, stored);
    }
}

TEST_F(ParameterDialogTest, AutomaticWithADeletedLawShowsNoneAndStoresMinusOne) {
    // Index 3 is the last default volume law, so DeleteLastLaw removes exactly the selected one
    // before the dialog opens.
    g_Context.AutoVolumeLawIndex = 3;
    DeleteLastLaw(g_Context.VolumeLaws);
    auto d = OpenAutomatic();
    EXPECT_EQ(d->volumeLaws()->currentIndex(), -1);
    EXPECT_TRUE(d->volumeText()->text().isEmpty());
    d->okButton()->click();
    EXPECT_EQ(g_Context.AutoVolumeLawIndex, -1);
}

TEST_F(ParameterDialogTest, EditorSaveThenCancelKeepsTheSavedTable) {
    g_Context.AutoStartLawIndex = 1;
    // The runner replaces the editor's own run. It first checks that the dialog passes the start
    // time table, the stored selection 1 and a caller that is not the unitary dialog.
    nv::params::SetLawEditorRunner([](CSaisieLoiSecondEd& ed) {
        EXPECT_EQ(ed.m_nTableKind, LAW_TABLE_START_TIME);
        EXPECT_EQ(ed.m_nSelectedLaw, 1);
        EXPECT_EQ(ed.m_bFromUnitary, 0);
        ed.open();
        // Save writes the working table to the live one, so the Cancel that follows cannot undo
        // the rename.
        ed.RenameWorkingEntry(1, QStringLiteral("Renamed"));
        ed.OnSave();
        ed.OnCancel();
        return ed.result();
    });
    auto d = OpenAutomatic();
    qobject_cast<QAbstractButton*>(d->findChild<QWidget*>("IDC_AUTO_EDIT_START_LAWS"))->click();
    EXPECT_STREQ(g_Context.StartTimeLaws[1].Name, "Renamed");
    // The dialog reloads its list from the live table after the editor returns, so it shows the
    // new name and keeps the same selection.
    EXPECT_EQ(d->startLaws()->itemText(1), "Renamed");
    EXPECT_EQ(d->startLaws()->currentIndex(), 1);
    d->reject();
    EXPECT_STREQ(g_Context.StartTimeLaws[1].Name, "Renamed");
    EXPECT_EQ(g_Context.AutoStartLawIndex, 1);
}

TEST_F(ParameterDialogTest, EditorAnswersDecideTheUnitarySelection) {
    // SetRow gives a row that passes every check, and its generator is then switched to laws with
    // volume law 1.
    SetRow(g_Context.SenderCnx[0], nv::kProtocolTcp);
    g_Context.SenderCnx[0].Generator.GeneratorType = GENERATOR_LAW;
    g_Context.SenderCnx[0].Generator.VolumeLawIndex = 1;
    struct Case {
        const char* what;
        nv::MessageAnswer answer;
        int selected;
    } cases[] = {{"Yes saves and selects", nv::MessageAnswer::Yes, 2}, {"No keeps", nv::MessageAnswer::No, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nv::params::SetLawEditorRunner([&](CSaisieLoiSecondEd& ed) {
            EXPECT_EQ(ed.m_nTableKind, LAW_TABLE_VOLUME);
            EXPECT_EQ(ed.m_bFromUnitary, 1);
            ed.open();
            ed.lawList()->SelectRow(2);
            ed.OnLawSelected(2);
            ed.RenameWorkingEntry(2, QStringLiteral("Chosen"));
            // The queued answer is used by the question that OnOkButton asks. Yes saves the rename
            // and selects row 2 in the dialog, while No leaves the selection at 1.
            sink_.QueueAnswer(c.answer);
            ed.OnOkButton();
            return ed.result();
        });
        auto d = OpenUnitary(0);
        auto* combo = qobject_cast<QComboBox*>(d->Control(IDC_UNI_VOLUME_LAW));
        EXPECT_EQ(combo->currentIndex(), 1);
        B(*d, IDC_UNI_EDIT_LAWS)->click();
        EXPECT_EQ(combo->currentIndex(), c.selected);
        EXPECT_EQ(d->m_Working.VolumeLawIndex, c.selected);
        EXPECT_FALSE(qobject_cast<QLabel*>(d->Control(IDC_UNI_VOLUME_LAW_TEXT))->text().isEmpty());
        d->reject();
    }
    // A law deleted under the selection: none selected, OK grey.
    g_Context.SenderCnx[0].Generator.VolumeLawIndex = 3;
    // Index 3 is the last volume law. The runner removes it from the live table while the editor
    // is open and cancels, so the dialog finds its selection gone when the editor returns.
    nv::params::SetLawEditorRunner([](CSaisieLoiSecondEd& ed) {
        ed.open();
        DeleteLastLaw(g_Context.VolumeLaws);
        ed.OnCancel();
        return ed.result();
    });
    auto d = OpenUnitary(0);
    EXPECT_TRUE(OkOn(*d));
    B(*d, IDC_UNI_EDIT_LAWS)->click();
    // With no law chosen, the combo selects nothing, the description label is empty and OK is
    // disabled.
    EXPECT_EQ(qobject_cast<QComboBox*>(d->Control(IDC_UNI_VOLUME_LAW))->currentIndex(), -1);
    EXPECT_TRUE(qobject_cast<QLabel*>(d->Control(IDC_UNI_VOLUME_LAW_TEXT))->text().isEmpty());
    EXPECT_FALSE(OkOn(*d));
    d->reject();
}

// Each law list is a one-line drop-down box; its law's description is
// written below it, not over its text.
TEST_F(ParameterDialogTest, AutomaticLawListsStandAboveTheirDescriptions) {
    auto d = OpenAutomatic();
    // Each drop-down is paired with the label that holds its law's description.
    const std::pair<QComboBox*, QLabel*> pairs[] = {{d->startLaws(), d->startText()}, {d->volumeLaws(), d->volumeText()}};
    for (const auto& [list, description] : pairs) {
        SCOPED_TRACE(list->objectName().toStdString());
        // A height within 4 pixels of the size hint shows the combo stays one line high, not
        // stretched into a list.
        EXPECT_LE(list->height(), list->sizeHint().height() + 4);
        EXPECT_LE(list->geometry().bottom(), description->geometry().top());
        EXPECT_FALSE(description->text().isEmpty());
    }
}

// A start time law deleted before the chosen one: the choice follows its law,
// in the open dialog and (once saved) in the live context; the chosen law
// deleted leaves none chosen.
TEST_F(ParameterDialogTest, TheAutomaticChoicesFollowTheirLawsThroughADeletion) {
    // Law 1 is deleted in both runs. A choice of 3 moves down to 2, and a choice of 1 is the
    // deleted law itself, so it becomes -1.
    for (int32_t chosen : {3, 1}) {
        SCOPED_TRACE(chosen);
        // Refilling the defaults gives each run the full start time table again, since the
        // previous run deleted a law.
        nv::FillContextDefaults(g_Context);
        g_Context.AutoStartLawIndex = chosen;
        nv::params::SetLawEditorRunner([this](CSaisieLoiSecondEd& ed) {
            ed.open();
            Settle();
            ed.lawList()->SelectRow(1);
            ed.OnLawSelected(1);
            // The queued Yes answers the question that OnDeleteLaw asks before it deletes the
            // selected law.
            sink_.QueueAnswer(nv::MessageAnswer::Yes);
            ed.OnDeleteLaw();
            ed.OnSave();
            ed.OnOkButton();
            return ed.result();
        });
        auto d = OpenAutomatic();
        qobject_cast<QAbstractButton*>(d->findChild<QWidget*>("IDC_AUTO_EDIT_START_LAWS"))->click();
        // The live index is already updated when the editor returns, before the dialog's own OK.
        const int32_t now = chosen == 3 ? 2 : -1;
        EXPECT_EQ(g_Context.AutoStartLawIndex, now);
        EXPECT_EQ(d->startLaws()->currentIndex(), now);
        // OK then stores the same shifted index again.
        d->OnOK();
        EXPECT_EQ(g_Context.AutoStartLawIndex, now);
    }
}
