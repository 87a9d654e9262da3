// The offer and the first two steps of the first-use assistant.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "generator/controls/xhtml_static.h"
#include "generator/resources/assistant_ids.h"
#include "generator/settings/app_data.h"
#include "generator/settings/settings_values.h"
#include "generator/shell/assistant/assistant_dialogs.h"

using nv::assistant::kBrown;
using nv::assistant::kNavy;
using nv::assistant::kTitle;
using nv::assistant::SetStaticColour;

namespace {

// A step caption is the common title, " - " and the step name, e.g. "Step 1/3" is appended after "
// - ".
QString StepTitle(const char* step) { return QString::fromLatin1(kTitle) + QStringLiteral(" - ") + step; }

}  // namespace

// --- The offer ------------------------------------------------------------------

StartingModeSelection::StartingModeSelection(QWidget* parent)
    : UnitDialog(parent, IDD_STARTING_MODE_SELECTION, "IDD_STARTING_MODE_SELECTION", kTitle, 270, 96) {
    // The group box only frames: the question is a child of the dialog placed over it and centred.
    QGroupBox* group = AddGroup(IDC_GSO_GROUP, "IDC_GSO_GROUP",
                                "Getting Started will assist you for your first use with Netvolley V2", Du(7, 7, 256, 44));
    QLabel* question = AddText(IDC_GSO_QUESTION, "IDC_GSO_QUESTION", "Would you like to use this help?", Du(15, 26, 240, 10));
    question->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    dontShow_ = new QCheckBox("Don't show this window next time.", this);
    dontShow_->setObjectName("IDC_GSO_DONT_SHOW");
    dontShow_->setGeometry(Du(9, 58, 180, 11));
    Remember(IDC_GSO_DONT_SHOW, dontShow_);
    // Identifiers 1 and 2 are the OK and Cancel identifiers. No is the default button, so Enter
    // declines the offer.
    QPushButton* yes = AddButton(1, "IDOK", "Yes", Du(154, 76, 50, 14));
    QPushButton* no = AddButton(2, "IDCANCEL", "No", Du(213, 76, 50, 14));
    no->setDefault(true);
    // The buttons, accept and reject all go through OnOK and OnNo, so the check box is read
    // however the dialog ends, Escape and closing included.
    connect(yes, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(no, &QPushButton::clicked, this, [this] { OnNo(); });
    SetStaticColour(question, kNavy);
    SetStaticColour(dontShow_, kNavy);
    SetStaticColour(group, kBrown);
}

// Each showing loads the stored choice into the box. When the assistant runs from the menu the box
// is greyed and cannot be changed.
void StartingModeSelection::OnInitDialog() {
    const CNetvolleyAppData* app = TheAppData();
    dontShow_->setChecked(LoadStartingModeChoice() != 0);
    dontShow_->setEnabled(!(app && app->m_bAssistantFromMenu));
}

void StartingModeSelection::OnOK() {
    // The flag is set here but not cleared, so after one ending with the box checked it stays 1
    // for this object.
    if (dontShow_->isChecked()) m_bDontShowAgain = 1;
    QDialog::accept();
}

void StartingModeSelection::OnNo() {
    if (dontShow_->isChecked()) m_bDontShowAgain = 1;
    QDialog::reject();
}

// --- Step 1/3 ---------------------------------------------------------------------

CMonoOrMulti::CMonoOrMulti(QWidget* parent)
    : UnitDialog(parent, IDD_MONO_OR_MULTI, "IDD_MONO_OR_MULTI", StepTitle("Step 1/3"), 300, 146) {
    QGroupBox* group = AddGroup(IDC_GS1_GROUP, "IDC_GS1_GROUP", "How to generate the traffic?", Du(7, 7, 286, 52));
    // Each radio is an 11 by 10 unit button without a caption; its text is the markup control to
    // its right, linked by NameChoice below.
    onePc_ = AddRadio(IDC_GS1_ONE_PC, "IDC_GS1_ONE_PC", Du(15, 20, 11, 10));
    AddHtml(IDC_GS1_ONE_PC_TEXT, "IDC_GS1_ONE_PC_TEXT", "I use only one PC (<b>Sender</b> and <b>Receiver</b>)",
            Du(28, 21, 260, 10));
    twoPcs_ = AddRadio(IDC_GS1_TWO_PCS, "IDC_GS1_TWO_PCS", Du(15, 34, 11, 10));
    AddHtml(IDC_GS1_TWO_PCS_TEXT, "IDC_GS1_TWO_PCS_TEXT",
            "I use two PCs.  One generates the traffic (<b>Sender</b>) and the other one receives the traffic "
            "(<b>Receiver</b>)",
            Du(28, 35, 260, 20));
    QGroupBox* note = AddGroup(IDC_GS1_NOTE_GROUP, "IDC_GS1_NOTE_GROUP",
                               "*Note: If you choose this configuration, proceed as follows. ", Du(7, 64, 286, 52));
    AddHtml(IDC_GS1_NOTE_A, "IDC_GS1_NOTE_A", "a) Install Netvolley V2 software on the two PCs", Du(17, 77, 270, 10));
    AddHtml(IDC_GS1_NOTE_B, "IDC_GS1_NOTE_B", "b) With Getting Started, set up your first PC as traffic <b>Sender</b>",
            Du(17, 89, 270, 10));
    AddHtml(IDC_GS1_NOTE_C, "IDC_GS1_NOTE_C",
            "c) With Getting Started, set up your second PC as traffic <b>Receiver</b>", Du(17, 101, 270, 10));
    QPushButton* next = AddButton(1, "IDOK", "Next Step >", Du(184, 125, 52, 14));
    QPushButton* quit = AddButton(2, "IDCANCEL", "Quit", Du(241, 125, 52, 14));
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &QDialog::accept);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    NameChoice(onePc_, IDC_GS1_ONE_PC_TEXT);
    NameChoice(twoPcs_, IDC_GS1_TWO_PCS_TEXT);
    connect(onePc_, &QRadioButton::clicked, this, [this] { OnOnePC(); });
    connect(twoPcs_, &QRadioButton::clicked, this, [this] { OnTwoPCs(); });
    // Only note a) and the two radios are coloured here; OnInitDialog colours all the texts again
    // on each showing.
    for (int id : {IDC_GS1_NOTE_A, IDC_GS1_ONE_PC, IDC_GS1_TWO_PCS}) SetStaticColour(Control(id), kNavy);
    SetStaticColour(group, kBrown);
    SetStaticColour(note, kBrown);
}

void CMonoOrMulti::OnInitDialog() {
    // Re-applies the stored choice, so the radios and the note match it; e.g. m_bOnePC 0 checks
    // two PCs and enables the note.
    if (m_bOnePC)
        OnOnePC();
    else
        OnTwoPCs();
    for (int id : {IDC_GS1_NOTE_A, IDC_GS1_NOTE_B, IDC_GS1_NOTE_C, IDC_GS1_ONE_PC_TEXT, IDC_GS1_TWO_PCS_TEXT})
        SetStaticColour(Control(id), kNavy);
    FocusChoice(m_bOnePC ? onePc_ : twoPcs_);
}

void CMonoOrMulti::OnOnePC() {
    m_bOnePC = 1;
    onePc_->setChecked(true);
    twoPcs_->setChecked(false);
    // With one PC the two-PC instructions do not apply, so the note group and its three lines are
    // greyed.
    for (int id : {IDC_GS1_NOTE_GROUP, IDC_GS1_NOTE_A, IDC_GS1_NOTE_B, IDC_GS1_NOTE_C}) Control(id)->setEnabled(false);
}

void CMonoOrMulti::OnTwoPCs() {
    m_bOnePC = 0;
    onePc_->setChecked(false);
    twoPcs_->setChecked(true);
    // With two PCs, the note group and its lines a) to c) are enabled again.
    for (int id : {IDC_GS1_NOTE_GROUP, IDC_GS1_NOTE_A, IDC_GS1_NOTE_B, IDC_GS1_NOTE_C}) Control(id)->setEnabled(true);
}

// --- Step 2/3 ---------------------------------------------------------------------

RoleSelection::RoleSelection(QWidget* parent)
    : UnitDialog(parent, IDD_ROLE_SELECTION, "IDD_ROLE_SELECTION", StepTitle("Step 2/3"), 260, 88) {
    QGroupBox* group = AddGroup(IDC_GS2_GROUP, "IDC_GS2_GROUP", "What do you want to do with Netvolley V2 on this PC?",
                                Du(7, 7, 246, 50));
    sender_ = AddRadio(IDC_GS2_SENDER, "IDC_GS2_SENDER", Du(15, 21, 11, 10));
    AddHtml(IDC_GS2_SENDER_TEXT, "IDC_GS2_SENDER_TEXT", "Generate traffic (<b>Sender</b>)?", Du(28, 22, 200, 10));
    receiver_ = AddRadio(IDC_GS2_RECEIVER, "IDC_GS2_RECEIVER", Du(15, 37, 11, 10));
    AddHtml(IDC_GS2_RECEIVER_TEXT, "IDC_GS2_RECEIVER_TEXT", "Receive traffic (<b>Receiver</b>)?", Du(28, 38, 200, 10));
    QPushButton* back = AddButton(IDC_GS_BACK, "IDC_GS_BACK", "< Back", Du(87, 67, 52, 14));
    QPushButton* next = AddButton(1, "IDOK", "Next Step >", Du(144, 67, 52, 14));
    QPushButton* quit = AddButton(2, "IDCANCEL", "Quit", Du(201, 67, 52, 14));
    next->setDefault(true);
    connect(back, &QPushButton::clicked, this, [this] { OnBack(); });
    connect(next, &QPushButton::clicked, this, &QDialog::accept);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    NameChoice(sender_, IDC_GS2_SENDER_TEXT);
    NameChoice(receiver_, IDC_GS2_RECEIVER_TEXT);
    connect(sender_, &QRadioButton::clicked, this, [this] { OnSender(); });
    connect(receiver_, &QRadioButton::clicked, this, [this] { OnReceiver(); });
    SetStaticColour(sender_, kNavy);
    SetStaticColour(receiver_, kNavy);
    SetStaticColour(group, kBrown);
}

void RoleSelection::OnInitDialog() {
    // Re-applies the stored role, so the radios show it on each showing.
    if (m_bSender)
        OnSender();
    else
        OnReceiver();
    // The back flag is cleared on each showing, so a Back from an earlier showing does not count
    // when this showing ends with Next Step or Quit.
    m_bBack = 0;
    SetStaticColour(Control(IDC_GS2_SENDER_TEXT), kNavy);
    SetStaticColour(Control(IDC_GS2_RECEIVER_TEXT), kNavy);
    FocusChoice(m_bSender ? sender_ : receiver_);
}

void RoleSelection::OnSender() {
    m_bSender = 1;
    sender_->setChecked(true);
    receiver_->setChecked(false);
}

void RoleSelection::OnReceiver() {
    m_bSender = 0;
    sender_->setChecked(false);
    receiver_->setChecked(true);
}

void RoleSelection::OnBack() {
    // Back ends the dialog as accepted with this flag set; the flow checks the flag before the
    // result.
    m_bBack = 1;
    QDialog::accept();
}
