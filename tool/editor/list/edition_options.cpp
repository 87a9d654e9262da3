/*
 * Builds the time-reference dialog from its template font in dialog units: a group with two
 * exclusive radio buttons, the current choice checked, then OK and Cancel. OK passes the choice to
 * the apply callback and stores it in the settings key when that key opens for writing. It then
 * runs the redraw callback and closes; Cancel only rejects.
 */
#include "tool/editor/list/edition_options.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/settings/settings_store.h"
#include "platform/ui/colorref.h"
#include "platform/ui/title_width.h"
#include "tool/editor/command/parameter_page.h"

namespace {
constexpr const char* kSettingsKey = "SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings";
}

CEditionOptions::CEditionOptions(bool useLocalTime, std::function<void(bool)> apply, std::function<void()> redrawAll,
                                 QWidget* parent)
    : QDialog(parent), apply_(std::move(apply)), redrawAll_(std::move(redrawAll)) {
    setObjectName(QStringLiteral("IDD_EDITION_OPTIONS"));
    setWindowTitle(QStringLiteral("Automation Tool for Netvolley V2 Zentrel - Edition Options"));
    setFont(nv::editor::TemplateFont());
    // The dialog units are derived from the font, so the font must be set first.
    const nv::DialogUnits du(font());

    auto* group = new QGroupBox(QStringLiteral("Select the working Date/Time."), this);
    group->setObjectName(QStringLiteral("IDC_TIME_GROUP"));
    group->setGeometry(du.Rect(7, 7, 170, 48));
    QPalette navy = group->palette();
    navy.setColor(QPalette::WindowText, nv::ToQColor(nv::Rgb(0, 0, 128)));
    group->setPalette(navy);
    m_Utc = new QRadioButton(QStringLiteral("Work with UTC Date/Time"), this);
    m_Utc->setObjectName(QStringLiteral("IDC_UTC_RADIO"));
    m_Utc->setGeometry(du.Rect(17, 20, 150, 10));
    m_Local = new QRadioButton(QStringLiteral("Work with Local Date/Time"), this);
    m_Local->setObjectName(QStringLiteral("IDC_LOCAL_RADIO"));
    m_Local->setGeometry(du.Rect(17, 36, 150, 10));
    // The group makes the two radio buttons mutually exclusive.
    auto* radios = new QButtonGroup(this);
    radios->addButton(m_Utc);
    radios->addButton(m_Local);
    (useLocalTime ? m_Local : m_Utc)->setChecked(true);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    ok->setGeometry(du.Rect(40, 62, 50, 14));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    cancel->setGeometry(du.Rect(100, 62, 50, 14));
    setFixedSize(du.Size(184, 84));
    nv::KeepTitleVisible(*this);
    connect(ok, &QPushButton::clicked, this, &CEditionOptions::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CEditionOptions::OnOK() {
    const bool local = m_Local->isChecked();
    // Applied before the write, so the program uses the choice even if storing it fails.
    if (apply_) apply_(local);
    // The settings key is opened for writing; when it does not exist the
    // choice holds for this run only.
    if (auto key = nv::RegKey::Open(nv::RegRoot::CurrentUser, kSettingsKey, true)) {
        // When the write fails, the dialog stays open and nothing is redrawn, although apply
        // already ran.
        if (!key->SetDword("UseLocalTime", local ? 1 : 0)) return;
    }
    // Redraws every scenario so descriptions that depend on the time reference show the new
    // choice.
    if (redrawAll_) redrawAll_();
    accept();
}
