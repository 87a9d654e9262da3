/*
 * Edits the automatic-save settings of a scenario part: on or off, one results file or separate
 * sender and receiver files, and the save period in seconds. The constructor builds the fields on
 * a CParameterPage and then loads them from the frame through OnInitDialog. After that,
 * EnableGroups and SetMode keep the greyed state in step with the check box and oneFile_.
 * OnPeriodChange judges the period as it is typed, and greys OK while the period is refused. OnOK
 * checks the period, the needed file names and their encoding, then writes the same values into
 * this frame and its OtherPart, marks both modified and refreshes their titles.
 */
#include "tool/editor/results/results_options.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "generator/controls/my_edit.h"
#include "platform/text/file_name.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"
#include "platform/ui/title_width.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/tool_messages.h"
#include "tool/editor/command/page_parts.h"
#include "tool/editor/command/parameter_page.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/tool_hooks.h"
#include "tool/resources/editor_ids.h"
#include "tool/resources/string_table.h"

namespace {

// The file-type filter offered by each Browse button.
constexpr const char* kResultsFilter = "Netvolley V2 Scenario results(*.txt)";
// The results file names are 260-byte fields of the scenario file.
constexpr std::size_t kFileNameBytes = 259;
// The period of the periodic save, in seconds.
constexpr int kMinPeriod = 1;
// Matches the "(1 to 60)" label, and two typed digits can exceed it.
constexpr int kMaxPeriod = 60;

QPushButton* MakeButton(QWidget* parent, const char* text, const char* name, QRect r) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(r);
    return b;
}

QLabel* MakeLabel(QWidget* parent, const char* text, const char* name, QRect r) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    // A null name leaves the label without an object name, as the period label is.
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    return l;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect r) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(r);
    return e;
}

// Shows a warning titled with the tool title, with text taken from the tool's string table by id.
void Refuse(QWidget* owner, int stringId) {
    nv::MessageRequest r;
    r.title = QString::fromLatin1(kToolTitle);
    r.text = nv::FromCp1252(ToolString(stringId));
    r.icon = nv::MessageIcon::Warning;
    r.owner = owner;
    ToolMessage(r);
}

}  // namespace

CResultsOptions::CResultsOptions(CSplitterFrame& frame, QWidget* parent) : QDialog(parent), frame_(frame) {
    setObjectName(QStringLiteral("IDD_RESULTS_OPTIONS"));
    setWindowTitle(QStringLiteral("Automation Tool for Netvolley V2 Zentrel - Results Options"));
    setFont(nv::editor::TemplateFont());
    const nv::DialogUnits du(font());

    // The fields sit on a page of their own, so that the period field's
    // refusals grey this dialog's OK button.
    body_ = new CParameterPage(this, IDD_RESULTS_OPTIONS, "ResultsOptionsPage", 300, 170);
    body_->move(0, 0);
    QWidget* b = body_;

    m_Enable = new QCheckBox(QStringLiteral("Enable Automatic Save"), b);
    m_Enable->setObjectName(QStringLiteral("IDC_ENABLE_AUTOSAVE"));
    m_Enable->setGeometry(du.Rect(7, 7, 150, 10));

    m_OneFile = new QRadioButton(QStringLiteral("Automatically save results in one file"), b);
    m_OneFile->setObjectName(QStringLiteral("IDC_ONE_FILE_RADIO"));
    // With auto-exclusivity off, the two radios do not uncheck each other. SetMode sets both of
    // them from oneFile_ instead.
    m_OneFile->setAutoExclusive(false);
    m_OneFile->setGeometry(du.Rect(7, 23, 200, 10));
    m_ResultsLabel = MakeLabel(b, "Results file:", "IDC_RESULTS_FILE_LABEL", du.Rect(17, 39, 88, 8));
    m_ResultsFile = MakeEdit(b, "IDC_RESULTS_FILE", du.Rect(108, 37, 132, 12));
    m_BrowseResults = MakeButton(b, "Browse", "IDC_BROWSE_RESULTS_FILE", du.Rect(245, 36, 48, 14));

    m_TwoFiles = new QRadioButton(QStringLiteral("Automatically save results in two files"), b);
    m_TwoFiles->setObjectName(QStringLiteral("IDC_TWO_FILES_RADIO"));
    m_TwoFiles->setAutoExclusive(false);
    m_TwoFiles->setGeometry(du.Rect(7, 57, 200, 10));
    m_SenderLabel = MakeLabel(b, "Sender results file:", "IDC_SENDER_FILE_LABEL", du.Rect(17, 73, 88, 8));
    m_SenderFile = MakeEdit(b, "IDC_SENDER_RESULTS_FILE", du.Rect(108, 71, 132, 12));
    m_BrowseSender = MakeButton(b, "Browse", "IDC_BROWSE_SENDER_FILE", du.Rect(245, 70, 48, 14));
    m_ReceiverLabel = MakeLabel(b, "Receiver results file:", "IDC_RECEIVER_FILE_LABEL", du.Rect(17, 90, 88, 8));
    m_ReceiverFile = MakeEdit(b, "IDC_RECEIVER_RESULTS_FILE", du.Rect(108, 88, 132, 12));
    m_BrowseReceiver = MakeButton(b, "Browse", "IDC_BROWSE_RECEIVER_FILE", du.Rect(245, 87, 48, 14));

    m_PeriodLabel = MakeLabel(b, "Periodic save results (seconds):", nullptr, du.Rect(7, 110, 130, 8));
    m_Period = new CMyEdit(b);
    m_Period->setObjectName(QStringLiteral("IDC_AUTOSAVE_PERIOD"));
    m_Period->setGeometry(du.Rect(140, 108, 24, 12));
    // Sets the field up as a filtered integer field limited to kMinPeriod through kMaxPeriod. The
    // range is also checked by OnPeriodChange and OnOK.
    m_Period->m_bFilterOn = 1;
    m_Period->m_bKeyFilter = 1;
    m_Period->m_bIntegerField = 1;
    m_Period->m_fMin = kMinPeriod;
    m_Period->m_nIntMax = kMaxPeriod;
    m_Period->m_bBeepAndRed = 1;
    // Two characters are enough for 60, so longer input is cut off before it is checked.
    m_Period->setMaxLength(2);
    m_PeriodRange = MakeLabel(b, "(1 to 60)", "IDC_AUTOSAVE_PERIOD_RANGE", du.Rect(168, 110, 60, 8));

    auto* note = new QGroupBox(QStringLiteral("Note:"), b);
    note->setObjectName(QStringLiteral("IDC_NOTE_GROUP"));
    note->setGeometry(du.Rect(7, 124, 286, 42));
    auto* noteText = MakeLabel(note,
                               "Automatic Save is started when you launch the scenario\n"
                               "and is halted when you stop the scenario.\n"
                               "A file name without a folder is saved in the scenario's folder.",
                               "IDC_NOTE", du.Rect(8, 10, 270, 28));
    // Wrapping is off because the note breaks its own lines.
    noteText->setWordWrap(false);

    // OK belongs to the dialog rather than the page, so the page's refusals can grey it.
    m_Ok = new QPushButton(QStringLiteral("OK"), this);
    m_Ok->setObjectName(QStringLiteral("IDOK"));
    m_Ok->setDefault(true);
    m_Ok->setGeometry(du.Rect(184, 172, 50, 14));
    m_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_Cancel->setObjectName(QStringLiteral("IDCANCEL"));
    m_Cancel->setGeometry(du.Rect(243, 172, 50, 14));
    setFixedSize(du.Size(300, 192));
    nv::KeepTitleVisible(*this);

    // These are connected before OnInitDialog runs, so loading the check box and the period
    // already fires their handlers.
    connect(m_Enable, &QCheckBox::toggled, this, &CResultsOptions::OnEnableAutoSave);
    connect(m_OneFile, &QRadioButton::clicked, this, &CResultsOptions::OnSaveModeClicked);
    connect(m_TwoFiles, &QRadioButton::clicked, this, &CResultsOptions::OnSaveModeClicked);
    connect(m_BrowseResults, &QPushButton::clicked, this, &CResultsOptions::OnBrowseResultsFile);
    connect(m_BrowseSender, &QPushButton::clicked, this, &CResultsOptions::OnBrowseSenderResultsFile);
    connect(m_BrowseReceiver, &QPushButton::clicked, this, &CResultsOptions::OnBrowseReceiverResultsFile);
    connect(m_Period, &QLineEdit::textChanged, this, &CResultsOptions::OnPeriodChange);
    connect(m_Ok, &QPushButton::clicked, this, &CResultsOptions::OnOK);
    connect(m_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Loading here means the dialog shows the frame's stored values as soon as it is built.
    OnInitDialog();
}

CResultsOptions::~CResultsOptions() = default;

// The one-file edit and its Browse button are enabled only in one-file mode, and the sender and
// receiver ones only in two-file mode. For example, SetMode(false) greys the results file and
// enables both sender and receiver rows.
void CResultsOptions::SetMode(bool oneFile) {
    oneFile_ = oneFile;
    m_OneFile->setChecked(oneFile);
    m_TwoFiles->setChecked(!oneFile);
    for (QWidget* w : {static_cast<QWidget*>(m_ResultsLabel), static_cast<QWidget*>(m_ResultsFile),
                       static_cast<QWidget*>(m_BrowseResults)})
        w->setEnabled(oneFile);
    for (QWidget* w : {static_cast<QWidget*>(m_SenderLabel), static_cast<QWidget*>(m_SenderFile),
                       static_cast<QWidget*>(m_BrowseSender), static_cast<QWidget*>(m_ReceiverLabel),
                       static_cast<QWidget*>(m_ReceiverFile), static_cast<QWidget*>(m_BrowseReceiver)})
        w->setEnabled(!oneFile);
}

// Automatic save off: every choice greyed, the one-file mode shown.
void CResultsOptions::EnableGroups(bool on) {
    // Turning on enables the radios and the period only. The file rows are left to SetMode, which
    // callers call next.
    if (on) {
        m_OneFile->setEnabled(true);
        m_TwoFiles->setEnabled(true);
        m_Period->EnableWindow(true);
        m_PeriodLabel->setEnabled(true);
        m_PeriodRange->setEnabled(true);
        return;
    }
    // SetMode(true) greys the sender and receiver rows first. The loop then greys the rows that
    // SetMode had just enabled.
    SetMode(true);
    for (QWidget* w : {static_cast<QWidget*>(m_OneFile), static_cast<QWidget*>(m_TwoFiles),
                       static_cast<QWidget*>(m_ResultsLabel), static_cast<QWidget*>(m_ResultsFile),
                       static_cast<QWidget*>(m_BrowseResults), static_cast<QWidget*>(m_PeriodLabel),
                       static_cast<QWidget*>(m_PeriodRange)})
        w->setEnabled(false);
    m_Period->EnableWindow(false);
}

void CResultsOptions::OnInitDialog() {
    m_ResultsFile->setText(nv::FromCp1252(frame_.ResultsFile));
    m_SenderFile->setText(nv::FromCp1252(frame_.SenderResultsFile));
    m_ReceiverFile->setText(nv::FromCp1252(frame_.ReceiverResultsFile));
    // Turning the check box on fires OnEnableAutoSave, which applies one-file mode. The SetMode
    // call that follows then replaces it with the stored mode.
    const bool on = frame_.AutoSave != 0;
    m_Enable->setChecked(on);
    if (on) {
        nv::editor::ShowStored(m_Period, frame_.AutoSavePeriod);
        EnableGroups(true);
        SetMode(frame_.AutoSaveOneFile != 0);
    } else {
        // With automatic save off, "1" is shown, and it is not stored unless automatic save is
        // turned on and OK is pressed.
        m_Period->setText(QStringLiteral("1"));
        EnableGroups(false);
    }
}

void CResultsOptions::OnEnableAutoSave() {
    // Turning automatic save on always starts in one-file mode, whatever was stored.
    if (m_Enable->isChecked()) {
        EnableGroups(true);
        SetMode(true);
    } else {
        EnableGroups(false);
    }
}

// A click on either radio flips the mode, and SetMode then sets both checks again.
void CResultsOptions::OnSaveModeClicked() { SetMode(!oneFile_); }

// The period is judged as it is typed: a period in range (or none yet, which
// OK refuses with its message) gives OK back at once, even after a refused
// one was shown red; a period out of range greys OK at once, and turns red
// when the field is left or on Enter. A refused comma or paste keeps OK grey
// through the digits typed after it, until the user puts the value right.
void CResultsOptions::OnPeriodChange() {
    const QString text = m_Period->text();
    const int64_t period = CMyEdit::ParseValue(text);
    // An empty field is not out of range here. OK then refuses it with its own message.
    const bool outOfRange = !text.isEmpty() && (period < kMinPeriod || period > kMaxPeriod);
    // A greyed period field never greys OK.
    if (m_Period->isEnabled() && (outOfRange || m_Period->SeparatorRefused())) {
        m_Ok->setEnabled(false);
        return;
    }
    m_Period->CheckRange();  // the field no longer counts as refused
    m_Ok->setEnabled(true);
}

// Starts in the automation files folder and proposes the edit's current text. When no path is
// chosen, the edit is left as it was.
void CResultsOptions::Browse(QLineEdit* edit, const char* caption) {
    FileChoice choice;
    choice.save = false;
    choice.anyName = true;
    choice.caption = QString::fromLatin1(caption);
    choice.folder = QString::fromStdString(g_AutomationFilesFolder);
    choice.proposedName = edit->text();
    choice.defaultSuffix = QStringLiteral("txt");
    choice.filter = QString::fromLatin1(kResultsFilter);
    if (const std::optional<std::string> path = ChooseFile(choice, this)) edit->setText(QString::fromStdString(*path));
}

void CResultsOptions::OnBrowseResultsFile() {
    Browse(m_ResultsFile, "Results Options - File for save results");
}
void CResultsOptions::OnBrowseSenderResultsFile() {
    Browse(m_SenderFile, "Results Options - File for save sender part results");
}
void CResultsOptions::OnBrowseReceiverResultsFile() {
    Browse(m_ReceiverFile, "Results Options - File for save receiver part results");
}

void CResultsOptions::OnOK() {
    // OtherPart may be null, and each loop skips a null frame.
    CSplitterFrame* frames[] = {&frame_, frame_.OtherPart};
    auto refresh = [&] {
        for (CSplitterFrame* f : frames) {
            if (!f) continue;
            f->Modified = 1;
            SetPartFrameTitle(f, kTitleNone);
        }
    };
    if (!m_Enable->isChecked()) {
        // Turning automatic save off clears only the flag. The stored period, mode and file names
        // are kept.
        for (CSplitterFrame* f : frames)
            if (f) f->AutoSave = 0;
        refresh();
        accept();
        return;
    }
    const int64_t period = CMyEdit::ParseValue(m_Period->text());
    // A period that is not positive is refused with a message, and the field gets focus so it can
    // be corrected.
    if (period <= 0) {
        Refuse(this, IDS_PERIOD_NOT_POSITIVE);
        m_Period->setFocus();
        return;
    }
    // Only the names that the chosen mode uses must be filled in.
    if (oneFile_ ? m_ResultsFile->text().isEmpty()
                 : (m_SenderFile->text().isEmpty() || m_ReceiverFile->text().isEmpty())) {
        Refuse(this, oneFile_ ? IDS_ONE_RESULTS_FILE_MISSING : IDS_TWO_RESULTS_FILES_MISSING);
        return;
    }
    // The names go into the scenario file as they are, or not at all.
    std::string results, sender, receiver;
    // All three names must fit the 259-byte field, even those the mode does not use. If any one
    // fails, nothing is written and the dialog stays open.
    if (!nv::editor::StorableText(this, m_ResultsFile->text(), kFileNameBytes, results) ||
        !nv::editor::StorableText(this, m_SenderFile->text(), kFileNameBytes, sender) ||
        !nv::editor::StorableText(this, m_ReceiverFile->text(), kFileNameBytes, receiver))
        return;
    // Both parts get the same settings, so the sender and receiver frames stay in step.
    for (CSplitterFrame* f : frames) {
        if (!f) continue;
        f->AutoSave = 1;
        f->AutoSavePeriod = static_cast<int>(period);
        f->AutoSaveOneFile = oneFile_ ? 1 : 0;
        f->ResultsFile = results;
        f->SenderResultsFile = sender;
        f->ReceiverResultsFile = receiver;
    }
    // Each frame is marked modified and its title is refreshed, so the unsaved change shows.
    refresh();
    accept();
}
