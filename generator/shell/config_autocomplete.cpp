/*
 * Runs the dialog that switches address suggestions on or off and clears the remembered entries.
 * The constructor builds two coloured groups and OK/Cancel, reads the enabled flag from the
 * context record, and then works out whether Clear History may be used. Clearing acts at once on
 * the edits and the host history reached through AutoCompleteTargets, so it stays done even if the
 * dialog is then cancelled. Only OK writes the enabled flag.
 */
#include "generator/shell/config_autocomplete.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "generator/config/context_record.h"
#include "generator/controls/ac_edit.h"
#include "generator/controls/app_state.h"
#include "generator/controls/group_box.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

namespace {

constexpr nv::COLORREF kNavy = 0x800000;
constexpr nv::COLORREF kLabel = 0x404080;

bool HasBesides(const QStringList* history, const char* keyword) {
    if (!history) return false;
    for (const QString& entry : *history)
        if (entry != keyword) return true;
    return false;
}

// Makes a titled group box whose object name is the control id name, with a centred caption and
// caption and border colours set from kNavy.
CSxGroupBox* Group(const char* name, const char* title, QWidget* parent) {
    auto* g = new CSxGroupBox(title, parent);
    g->setObjectName(name);
    g->PreSubclassWindow();
    g->SetCaptionColors(kNavy, 0, false);
    g->SetBorderColors(kNavy, kNavy, false);
    g->SetAlignment(CSxGroupBox::kAlignCenter);
    return g;
}

// A word-wrapped label, so long remarks break at the width of the group.
QLabel* Note(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// A page history that holds only its keyword counts as empty, but any host entry counts. Either
// page with a real entry, or a non-empty host list, is enough to return true.
bool HasAutoCompleteHistory(const AutoCompleteTargets& t) {
    return HasBesides(t.senderHistory, "NO_ADDRESS") || HasBesides(t.receiverHistory, "ANY_ADDRESS") ||
           (t.hostHistory && !t.hostHistory->isEmpty());
}

CConfigAutoComplete::CConfigAutoComplete(AutoCompleteTargets targets, QWidget* parent)
    : QDialog(parent), targets_(targets) {
    setObjectName("IDD_CONFIG_AUTOCOMPLETE");
    setWindowTitle("Netvolley V2 Zentrel - AutoComplete parameters");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* outer = new QVBoxLayout(this);

    auto* autoGroup = Group("IDC_GROUP_AUTOCOMPLETE", "AutoComplete", this);
    auto* autoBox = new QVBoxLayout(autoGroup);
    autoBox->addWidget(Note("The AutoComplete option helps the user to enter values. It shows the latest entries "
                            "matching the current pattern entered by the user. The entries historical is not kept "
                            "between two sessions of Netvolley V2 Zentrel for security reason.",
                            autoGroup));
    autoBox->addWidget(Note("The AutoComplete of Netvolley V2 Zentrel is available for IP address entries in the "
                            "\"Sender - Parameters\" and \"Receiver - Traffic + Statistics\" tabs.",
                            autoGroup));
    enable_ = new QCheckBox("Enable AutoComplete", autoGroup);
    enable_->setObjectName("IDC_ENABLE_AUTOCOMPLETE");
    // Only the check box's text colour changes; the copied palette keeps its other roles.
    QPalette p = enable_->palette();
    p.setColor(QPalette::WindowText, nv::ToQColor(kLabel));
    enable_->setPalette(p);
    autoBox->addWidget(enable_);
    outer->addWidget(autoGroup);

    auto* clearGroup = Group("IDC_GROUP_CLEAR_HISTORY", "Clear History", this);
    auto* clearBox = new QVBoxLayout(clearGroup);
    clearBox->addWidget(Note("The Clear History button removes current user entries. ", clearGroup));
    clear_ = new QPushButton("Clear History", clearGroup);
    clear_->setObjectName("IDC_CLEAR_HISTORY");
    clearBox->addWidget(clear_, 0, Qt::AlignLeft);
    outer->addWidget(clearGroup);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("IDCANCEL");
    connect(ok, &QPushButton::clicked, this, &CConfigAutoComplete::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    nv::FitToWidth(this, 460);

    // clicked fires only on user clicks, not on the setChecked below. The direct call that follows
    // therefore sets the button's first state.
    connect(enable_, &QCheckBox::clicked, this, &CConfigAutoComplete::OnEnableAutoComplete);
    connect(clear_, &QPushButton::clicked, this, &CConfigAutoComplete::OnClearHistory);
    enable_->setChecked(g_Context.AutoCompleteEnabled != 0);
    OnEnableAutoComplete();
}

// Clear History is usable only while suggestions are on and there is something to clear. With
// suggestions on but only keyword entries left, it stays grey.
void CConfigAutoComplete::OnEnableAutoComplete() {
    clear_->setEnabled(enable_->isChecked() && HasAutoCompleteHistory(targets_));
}

// Asks with string 176 first; any answer other than Yes leaves everything as it is. Each of the 16
// rows per page is handled only where its edit exists, and each edit is refilled with its page
// keyword so the keyword survives the clear. The host history has no keyword and is emptied
// outright.
void CConfigAutoComplete::OnClearHistory() {
    nv::MessageRequest r;
    r.title = nv::ProgramTitle();
    r.text = nv::FromCp1252(LoadStringText(176));
    r.buttons = nv::MessageButtons::YesNo;
    r.owner = this;
    if (nv::Messages().Show(r) != nv::MessageAnswer::Yes) return;
    for (int i = 0; i < 16; ++i) {
        if (CACEdit* e = targets_.senderEdits[static_cast<std::size_t>(i)]) {
            e->RemoveAllSearchStrings();
            e->AddSearchString("NO_ADDRESS");
        }
        if (CACEdit* e = targets_.receiverEdits[static_cast<std::size_t>(i)]) {
            e->RemoveAllSearchStrings();
            e->AddSearchString("ANY_ADDRESS");
        }
    }
    if (targets_.hostHistory) targets_.hostHistory->clear();
    // Greyed directly instead of recomputed through HasAutoCompleteHistory.
    clear_->setEnabled(false);
}

// Writes the choice to three places before closing: the context record, the controls' shared
// switch and, when app data exists, its flag. Cancel skips all three.
void CConfigAutoComplete::accept() {
    const bool on = enable_->isChecked();
    g_Context.AutoCompleteEnabled = on ? 1 : 0;
    nv::controls::SetAutoCompleteEnabled(on);
    if (CNetvolleyAppData* app = TheAppData()) app->m_bAutoCompleteEnabled = on ? 1 : 0;
    QDialog::accept();
}
