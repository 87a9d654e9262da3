/*
 * Runs the dialog that switches address suggestions on or off and empties the remembered entries.
 * The constructor builds two coloured groups, an OK/Cancel row and the numeric control ids, then
 * reads the enabled flag from the context record and decides whether Clear History is usable.
 * Clearing changes the edits and the host history reached through AutoCompleteTargets immediately,
 * whatever button closes the dialog later. Only accept writes the enabled flag back.
 */
#include "generator/shell/dialogs/config_autocomplete.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "generator/config/context_record.h"
#include "generator/controls/ac_edit.h"
#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/dialog_parts.h"
#include "generator/controls/group_box.h"
#include "generator/resources/resource_ids.h"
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

}  // namespace

// The page histories are judged without their keywords and the host history by size. One real
// entry anywhere makes the result true.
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

    auto* autoGroup = nv::controls::ColouredGroup("IDC_GROUP_AUTOCOMPLETE", "AutoComplete", kNavy, true, this);
    auto* autoBox = new QVBoxLayout(autoGroup);
    autoBox->addWidget(nv::controls::WrappedText("The AutoComplete option helps the user to enter values. It shows the latest entries "
                            "matching the current pattern entered by the user. The entries historical is not kept "
                            "between two sessions of Netvolley V2 Zentrel for security reason.",
                            autoGroup));
    autoBox->addWidget(nv::controls::WrappedText("The AutoComplete of Netvolley V2 Zentrel is available for IP address entries in the "
                            "\"Sender - Parameters\" and \"Receiver - Traffic + Statistics\" tabs.",
                            autoGroup));
    enable_ = new QCheckBox("Enable AutoComplete", autoGroup);
    enable_->setObjectName("IDC_ENABLE_AUTOCOMPLETE");
    // Only the check box text takes the kLabel colour; the groups carry kNavy.
    nv::controls::SetTextColour(enable_, kLabel);
    autoBox->addWidget(enable_);
    outer->addWidget(autoGroup);

    auto* clearGroup = nv::controls::ColouredGroup("IDC_GROUP_CLEAR_HISTORY", "Clear History", kNavy, true, this);
    auto* clearBox = new QVBoxLayout(clearGroup);
    clearBox->addWidget(nv::controls::WrappedText("The Clear History button removes current user entries. ", clearGroup));
    clear_ = new QPushButton("Clear History", clearGroup);
    clear_->setObjectName("IDC_CLEAR_HISTORY");
    clearBox->addWidget(clear_, 0, Qt::AlignLeft);
    outer->addWidget(clearGroup);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    // OkCancelRow hands back both buttons through the pointers, so the connects can only follow
    // it.
    outer->addLayout(nv::controls::OkCancelRow(this, &ok, &cancel));
    connect(ok, &QPushButton::clicked, this, &CConfigAutoComplete::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog gets IDD, and each object name set above is paired with its number from the class
    // enum. A renamed control would need its entry here changed too.
    nv::SetCtrlId(this, IDD);
    nv::AttachCtrlIds(this, {{"IDC_ENABLE_AUTOCOMPLETE", IDC_ENABLE_AUTOCOMPLETE},
                                       {"IDC_CLEAR_HISTORY", IDC_CLEAR_HISTORY},
                                       {"IDC_GROUP_AUTOCOMPLETE", IDC_GROUP_AUTOCOMPLETE},
                                       {"IDC_GROUP_CLEAR_HISTORY", IDC_GROUP_CLEAR_HISTORY},
                                       {"IDOK", IDOK},
                                       {"IDCANCEL", IDCANCEL}});
    nv::FitToWidth(this, 460);

    // toggled also fires when the setChecked below changes the state, but not when the state stays
    // the same (unchecked and flag 0). The direct call therefore still sets the button's first
    // state.
    connect(enable_, &QCheckBox::toggled, this, &CConfigAutoComplete::OnEnableAutoComplete);
    connect(clear_, &QPushButton::clicked, this, &CConfigAutoComplete::OnClearHistory);
    enable_->setChecked(g_Context.AutoCompleteEnabled != 0);
    OnEnableAutoComplete();
}

// Enabled only while the box is checked and some history holds a real entry. For example, checked
// with only keyword entries left keeps the button grey.
void CConfigAutoComplete::OnEnableAutoComplete() {
    clear_->setEnabled(enable_->isChecked() && HasAutoCompleteHistory(targets_));
}

// String 176 asks first, and any answer but Yes returns with nothing touched. Every existing edit
// of the 16 rows on each page is emptied and then given back its page keyword, so the keyword
// stays available. The host history has no keyword and is cleared completely.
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
    clear_->setEnabled(false);
}

// Stores the check state as 1 or 0 in the context record, in the controls' shared switch and, if
// present, in the app data, then closes. Cancel reaches none of this.
void CConfigAutoComplete::accept() {
    const bool on = enable_->isChecked();
    g_Context.AutoCompleteEnabled = on ? 1 : 0;
    nv::controls::SetAutoCompleteEnabled(on);
    if (CNetvolleyAppData* app = TheAppData()) app->m_bAutoCompleteEnabled = on ? 1 : 0;
    QDialog::accept();
}
