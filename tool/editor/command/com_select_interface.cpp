/*
 * Runs the SELECT INTERFACE page: connection boxes with All and None buttons, an IPv4 or IPv6
 * choice and an optional local address of at most 90 characters. LoadCommand and SaveCommand move
 * these between the controls and the record's SelectInterface fields, and SaveCommand writes
 * nothing unless CheckParameters accepts the page.
 */
#include "tool/editor/command/com_select_interface.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>

#include "generator/controls/control_id.h"
#include "tool/resources/editor_ids.h"
#include "tool/resources/string_table.h"

using nv::editor::Place;

namespace {
// Serves both as the line edit's length limit and as the byte limit given to StorableText.
constexpr int kAddressChars = 90;
}  // namespace

CComSelectInterface::CComSelectInterface(QWidget* host)
    : CParameterPage(host, IDD_COM_SELECT_INTERFACE, "IDD_COM_SELECT_INTERFACE", 216, 193) {
    const nv::DialogUnits& du = Du();
    auto* outer = Place<QGroupBox>(this, du, "IDC_SET_GROUP", 7, 7, 202, 72, QStringLiteral("Connections to set"));
    m_All = Place<QPushButton>(outer, du, "IDC_ALL", 40, 12, 50, 14, QStringLiteral("All"));
    m_None = Place<QPushButton>(outer, du, "IDC_NONE", 110, 12, 50, 14, QStringLiteral("None"));
    auto* subset = Place<QGroupBox>(outer, du, "IDC_SUBSET_GROUP", 4, 30, 194, 39, QStringLiteral("Connections Subset"));
    m_Boxes = nv::editor::MakeConnectionBoxes(subset, du, IDC_CNX_CHECK_FIRST, 5, 11);

    auto* version = Place<QGroupBox>(this, du, "IDC_IP_VERSION_GROUP", 7, 86, 202, 28, QStringLiteral("IP Version"));
    m_IPv4 = Place<QRadioButton>(version, du, "IDC_IPV4", 30, 12, 50, 10, QStringLiteral("IPv4"));
    m_IPv6 = Place<QRadioButton>(version, du, "IDC_IPV6", 110, 12, 50, 10, QStringLiteral("IPv6"));
    auto* local = Place<QGroupBox>(this, du, "IDC_LOCAL_ADDRESS_GROUP", 7, 122, 202, 30,
                                   QStringLiteral("Local IP Address (optional)"));
    m_LocalAddress = Place<QLineEdit>(local, du, "IDC_LOCAL_ADDRESS", 6, 12, 190, 12);
    m_LocalAddress->setMaxLength(kAddressChars);
    m_LocalAddress->setAccessibleName(QStringLiteral("Local IP Address"));

    nv::AttachCtrlIds(this, {{"IDC_ALL", IDC_ALL},
                                 {"IDC_NONE", IDC_NONE},
                                 {"IDC_IPV4", IDC_IPV4},
                                 {"IDC_IPV6", IDC_IPV6},
                                 {"IDC_LOCAL_ADDRESS", IDC_LOCAL_ADDRESS}});

    // IPv4 is the default until a loaded command says otherwise.
    m_IPv4->setChecked(true);
    // All and None set every connection box at once.
    connect(m_All, &QPushButton::clicked, this, [this] { nv::editor::CheckAll(m_Boxes, true); });
    connect(m_None, &QPushButton::clicked, this, [this] { nv::editor::CheckAll(m_Boxes, false); });
    connect(m_IPv4, &QRadioButton::clicked, this, &CComSelectInterface::OnIpVersion);
    connect(m_IPv6, &QRadioButton::clicked, this, &CComSelectInterface::OnIpVersion);
}

void CComSelectInterface::OnIpVersion() {
    // Exactly one stays selected: IPv4 when it is, else IPv6.
    const bool v4 = m_IPv4->isChecked();
    m_IPv4->setChecked(v4);
    m_IPv6->setChecked(!v4);
}

void CComSelectInterface::LoadCommand(const ScenarioCommand& record) {
    const SelectInterfaceParameters& p = record.Message.Parameters.SelectInterface;
    nv::editor::LoadFlags(m_Boxes, p.ConnectionFlags);
    // The five bytes compared include the terminator, so only the exact text IPv4 selects IPv4;
    // anything else selects IPv6.
    const bool v4 = std::memcmp(p.IpVersion, "IPv4", 5) == 0;
    (v4 ? m_IPv4 : m_IPv6)->setChecked(true);
    // A stored address longer than the field allows is cut to 90 characters.
    m_LocalAddress->setText(nv::editor::FieldString(p.LocalAddress, sizeof p.LocalAddress).left(kAddressChars));
}

bool CComSelectInterface::CheckParameters() {
    if (!nv::editor::AnyChecked(m_Boxes)) {
        Refuse(IDS_SELECT_ONE_CONNECTION);
        return false;
    }
    std::string bytes;
    // The address is checked only once a connection is chosen; bytes is a scratch result.
    return nv::editor::StorableText(this, m_LocalAddress->text(), kAddressChars, bytes);
}

bool CComSelectInterface::SaveCommand(ScenarioCommand& record) {
    if (!CheckParameters()) return false;
    SelectInterfaceParameters& p = record.Message.Parameters.SelectInterface;
    nv::editor::SaveFlags(m_Boxes, p.ConnectionFlags);
    // The five bytes copied include the terminator.
    std::memcpy(p.IpVersion, m_IPv4->isChecked() ? "IPv4" : "IPv6", 5);
    std::string bytes;
    nv::editor::StorableText(this, m_LocalAddress->text(), kAddressChars, bytes);
    // An empty address writes nothing, so the record keeps whatever its LocalAddress field already
    // holds.
    if (!bytes.empty()) nv::editor::WriteText(p.LocalAddress, bytes);
    return true;
}
