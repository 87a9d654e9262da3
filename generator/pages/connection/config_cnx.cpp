/*
 * Two Qt dialogs: CSelect_IPAddr picks one address of a multihomed interface, and CConfigCnx edits
 * a connection row's local interface, IP version and optional source port. CConfigCnx lays out its
 * controls in dialog units when constructed, but fills them only on its first exec, through
 * OnInitDialog; that step dereferences m_pRow and m_pRowState, so both must be set before exec. It
 * then lists the enumerated interfaces from m_Interfaces and resolves the row's address. Radio,
 * list and address-panel events all go through RefreshChoices and ShowCurrentParameters, which
 * keep the version radios, the multihomed address panel and the current-parameter labels
 * consistent. The resolved address is cached in m_Resolved until a version change makes it unfit
 * or the dialog closes; accept writes the version, interface and source port back to the row, and
 * reject writes nothing.
 */
#include "generator/pages/connection/config_cnx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <cstring>

#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/my_edit.h"
#include "generator/resources/resource_ids.h"
#include "generator/settings/app_data.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/away_from_gui.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/qtext.h"
#include "platform/ui/title_width.h"

// The text shown for the list's "Undefined" entry and in the interface value when entry 0 is
// selected; OnInitDialog sets it.
QString g_DefaultInterfaceText;
// When set, it runs the address dialog in place of its modal exec, and its return value is
// compared with QDialog::Accepted.
std::function<int(CSelect_IPAddr&)> CConfigCnx::s_RunSelectAddress;

namespace {

constexpr const char* kDefaultDual = "Default: Interface chosen by the system (IPv4 and IPv6 available)";
constexpr const char* kStackPort = "assigned by Windows TCP/IP stack";
constexpr nv::COLORREF kGroupTitle = nv::Rgb(128, 64, 64);
constexpr nv::COLORREF kNavy = nv::Rgb(0, 0, 128);

// Sets the object name, control id and geometry, and returns the same pointer, so each widget is
// created and placed in one expression.
template <class W>
W* Place(W* w, const char* name, int id, const QRect& r) {
    w->setObjectName(name);
    nv::SetCtrlId(w, id);
    w->setGeometry(r);
    return w;
}

void SetTextColor(QWidget* w, nv::COLORREF c) {
    // WindowText colours labels and group titles.
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, nv::ToQColor(c));
    // A disabled input keeps the grey text.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) pal.setColor(g, QPalette::Text, nv::ToQColor(c));
    w->setPalette(pal);
}

QString Ipv6Text(const uint8_t a[16]) { return QString::fromStdString(IPv6ToText(a)); }
QString Ipv4Text(uint32_t a) { return QString::fromLatin1(IPv4ToText(a)); }

// The part of an interface text before " (IP".
std::string NamePart(const char* text, std::size_t n) {
    std::string s(nv::FieldText(text, n));
    const std::size_t at = s.find(" (IP");
    // A text without " (IP" comes back whole; "Eth0 (IPv4 Address: …)" gives "Eth0".
    return at == std::string::npos ? s : s.substr(0, at);
}

// A check box whose long text wraps over several lines.
class WrapCheckBox : public QCheckBox {
public:
    WrapCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
        setProperty("wordWrap", true);  // for whoever measures the text
    }

protected:
    // Draws the indicator alone, with its text removed and its rectangle cut to the indicator's
    // width, then draws the text itself word-wrapped and top-aligned 5 pixels to the right, in the
    // enabled or disabled text colour.
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        const QString text = opt.text;
        opt.text.clear();
        const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
        opt.rect = QRect(0, 0, box.right() + 1, height());
        p.drawControl(QStyle::CE_CheckBox, opt);
        const QRect area(box.right() + 5, 0, width() - box.right() - 5, height());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    // The whole widget takes clicks, including the lines of wrapped text beside the indicator.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace

// --- CSelect_IPAddr --------------------------------------------------------

CSelect_IPAddr::CSelect_IPAddr(InterfaceEntry* entry, bool ipv6, QWidget* parent)
    : QDialog(parent), m_pInterface(entry), m_bIPv6(ipv6 ? 1 : 0) {
    setObjectName("IDD_SELECT_IPADDR");
    nv::SetCtrlId(this, IDD_SELECT_IPADDR);
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    setFont(du.font());
    // A fixed size of 200 by 76 dialog units, which the title check may widen.
    setFixedSize(du.Size(200, 76));
    auto* group = Place(new QGroupBox(ipv6 ? "Select an IPv6 Address" : "Select an IPv4 Address", this), "IDC_SA_GROUP",
                        IDC_SA_GROUP, du.Rect(7, 4, 186, 44));
    SetTextColor(group, kNavy);
    Place(new QLabel(ipv6 ? "IPv6 Addresses:" : "IPv4 Addresses:", this), "IDC_SA_TEXT", IDC_SA_TEXT,
          du.Rect(14, 20, 66, 10));
    list_ = Place(new QComboBox(this), "IDC_SA_LIST", IDC_SA_LIST, du.Rect(82, 18, 104, 14));
    setWindowTitle(ipv6 ? "Netvolley V2 Zentrel - Select an IPv6 Address for this Multihomed Interface"
                        : "Netvolley V2 Zentrel - Select an IPv4 Address for this Multihomed Interface");
    nv::KeepTitleVisible(*this, nv::ControlsOnGrowth::Kept);
    if (ipv6) {
        // Lists at most kMaxIpv6List addresses and selects the one equal to the entry's current
        // IPv6 address.
        for (int k = 0; k < entry->Ipv6Count && k < kMaxIpv6List; ++k) {
            list_->addItem(Ipv6Text(entry->Ipv6List[k]));
            if (std::memcmp(entry->Ipv6List[k], entry->Ipv6Address, 16) == 0) list_->setCurrentIndex(k);
        }
    } else {
        list_->setCurrentIndex(-1);
        for (int k = 0; k < entry->Ipv4TextCount && k < kMaxIpv4Texts; ++k) {
            const QString text = nv::FromCp1252Field(entry->Ipv4Texts[k], sizeof entry->Ipv4Texts[k]);
            list_->addItem(text);
            // Matches by converting each text to an address; when several texts match, the last
            // one stays selected.
            if (TextToIPv4(entry->Ipv4Texts[k]) == entry->Ipv4Address) list_->setCurrentIndex(k);
        }
    }
    auto* ok = Place(new QPushButton("OK", this), "IDOK", 1, du.Rect(50, 56, 50, 14));
    auto* cancel = Place(new QPushButton("Cancel", this), "IDCANCEL", 2, du.Rect(110, 56, 50, 14));
    // Widened for its title: the group and the list take the new width, the
    // buttons stay in the middle.
    if (const int grow = width() - du.Size(200, 76).width(); grow > 0) {
        group->resize(group->width() + grow, group->height());
        list_->resize(list_->width() + grow, list_->height());
        for (QPushButton* b : {ok, cancel}) b->move(b->x() + grow / 2, b->y());
    }
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
}

// Writes the chosen address into the entry it was given, which is the entry in CConfigCnx's
// interface table; an index of -1 or one past the entry's counts accepts with no change.
void CSelect_IPAddr::OnOK() {
    const int k = list_->currentIndex();
    if (k >= 0) {
        if (m_bIPv6) {
            if (k < m_pInterface->Ipv6Count) std::memcpy(m_pInterface->Ipv6Address, m_pInterface->Ipv6List[k], 16);
        } else if (k < m_pInterface->Ipv4TextCount) {
            m_pInterface->Ipv4Address = TextToIPv4(m_pInterface->Ipv4Texts[k]);
        }
    }
    QDialog::accept();
}

// --- CConfigCnx ------------------------------------------------------------

CConfigCnx::CConfigCnx(int row, QWidget* parent) : QDialog(parent), m_nRow(row) {
    setObjectName("IDD_CONFIG_CNX");
    nv::SetCtrlId(this, IDD_CONFIG_CNX);
    // Each dialog owns its own interface table, which EnumerateInterfaces fills in OnInitDialog.
    m_Interfaces = std::make_unique<InterfaceTable>();
    BuildControls();
}

CConfigCnx::~CConfigCnx() = default;

void CConfigCnx::BuildControls() {
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    QFont small = du.font();
    small.setPointSize(8);
    setFont(small);
    // A fixed size of 360 by 336 dialog units before the width adjustment below.
    setFixedSize(du.Size(360, 336));
    listGroup_ = Place(new QGroupBox("Select an Interface in the List below.", this), "IDC_CC_LIST_GROUP",
                       IDC_CC_LIST_GROUP, du.Rect(7, 4, 346, 42));
    interfaces_ = Place(new QComboBox(this), "IDC_CC_INTERFACES", IDC_CC_INTERFACES, du.Rect(14, 16, 332, 14));
    interfaces_->setAccessibleName(QStringLiteral("Interface"));  // the group's title asks for it
    note_ = Place(new QLabel("Note: IPv6 is only available with Windows XP and later.", this), "IDC_CC_NOTE",
                  IDC_CC_NOTE, du.Rect(14, 32, 332, 10));

    versionGroup_ = Place(new QGroupBox("Select an IP Version", this), "IDC_CC_VERSION_GROUP", IDC_CC_VERSION_GROUP,
                          du.Rect(7, 50, 346, 76));
    versionTexts_[0] = Place(new QLabel("Select the IP Version to use on this connection or let Netvolley V2 choose "
                                        "the IP Version automatically regarding the address resolution result.",
                                        this),
                             "IDC_CC_VERSION_TEXT1", IDC_CC_VERSION_TEXT1, du.Rect(14, 61, 332, 18));
    versionTexts_[1] = Place(new QLabel("In this case, if the resolution process returns two addresses, one in IPv4 "
                                        "and one in IPv6,  the IPv4 address is chosen by default. ",
                                        this),
                             "IDC_CC_VERSION_TEXT2", IDC_CC_VERSION_TEXT2, du.Rect(14, 80, 332, 18));
    for (QLabel* t : versionTexts_) t->setWordWrap(true);
    radios_[0] = Place(new QRadioButton("Use IPv4 only", this), "IDC_CC_IPV4_ONLY", IDC_CC_IPV4_ONLY,
                       du.Rect(14, 106, 80, 12));
    radios_[1] = Place(new QRadioButton("Use IPv6 only", this), "IDC_CC_IPV6_ONLY", IDC_CC_IPV6_ONLY,
                       du.Rect(104, 106, 80, 12));
    radios_[2] = Place(new QRadioButton("Automatically selected", this), "IDC_CC_AUTO_VERSION", IDC_CC_AUTO_VERSION,
                       du.Rect(194, 106, 110, 12));
    // The radios are not exclusive among themselves: each click handler calls SetVersion, which
    // leaves exactly one of them checked.
    for (QRadioButton* r : radios_) r->setAutoExclusive(false);

    multihomedGroup_ = Place(new QGroupBox("Selection of IP Address on Multihomed Interface", this),
                             "IDC_CC_MULTIHOMED_GROUP", IDC_CC_MULTIHOMED_GROUP, du.Rect(7, 130, 346, 30));
    selectAddress_ = Place(new QPushButton("Select IP Address", this), "IDC_CC_SELECT_ADDRESS", IDC_CC_SELECT_ADDRESS,
                           du.Rect(14, 142, 76, 14));
    addressLabel_ = Place(new QLabel("IPv4 Address selected:", this), "IDC_CC_ADDRESS_LABEL", IDC_CC_ADDRESS_LABEL,
                          du.Rect(96, 144, 90, 10));
    addressValue_ = Place(new QLabel(this), "IDC_CC_ADDRESS_VALUE", IDC_CC_ADDRESS_VALUE, du.Rect(188, 144, 158, 10));

    portGroup_ = Place(new QGroupBox("Source Port Number (by default, the source port number is defined by the "
                                     "Windows TCP/IP stack)",
                                     this),
                       "IDC_CC_PORT_GROUP", IDC_CC_PORT_GROUP, du.Rect(7, 164, 346, 52));
    portCheck_ = Place(new WrapCheckBox("Specify a user-defined source port number.  Warning: specify judiciously the "
                                     "static local source port number in order to prevent a conflict with another "
                                     "application reserved port. (Allowed values: 1 to 65535)",
                                     this),
                       "IDC_CC_PORT_CHECK", IDC_CC_PORT_CHECK, du.Rect(14, 176, 270, 36));
    // Its input filter and its 1..65535 limits are set in EnableSourcePortGroup.
    portEdit_ = Place(new CMyEdit(this), "IDC_CC_PORT_EDIT", IDC_CC_PORT_EDIT, du.Rect(292, 186, 50, 12));

    Place(new QGroupBox("Current Parameters of this Connection", this), "IDC_CC_CURRENT_GROUP", IDC_CC_CURRENT_GROUP,
          du.Rect(7, 220, 346, 86));
    // Four label and value pairs, 14 units apart from y 228 to 270, each placed 4 units below its
    // y.
    struct Line {
        const char* label;
        const char* labelName;
        int labelId;
        const char* valueName;
        int valueId;
        int y;
    } lines[] = {{"Source Port Number:", "IDC_CC_PORT_LABEL", IDC_CC_PORT_LABEL, "IDC_CC_PORT_VALUE", IDC_CC_PORT_VALUE,
                  228},
                 {"IP Address or Host name: ", "IDC_CC_HOST_LABEL", IDC_CC_HOST_LABEL, "IDC_CC_HOST_VALUE",
                  IDC_CC_HOST_VALUE, 242},
                 {"IP Address after Resolution: ", "IDC_CC_RESOLVED_LABEL", IDC_CC_RESOLVED_LABEL,
                  "IDC_CC_RESOLVED_VALUE", IDC_CC_RESOLVED_VALUE, 256},
                 {"IP Version: ", "IDC_CC_IPVERSION_LABEL", IDC_CC_IPVERSION_LABEL, "IDC_CC_IPVERSION_VALUE",
                  IDC_CC_IPVERSION_VALUE, 270}};
    QLabel** values[] = {&portValue_, &hostValue_, &resolvedValue_, &versionValue_};
    for (int k = 0; k < 4; ++k) {
        QLabel* label = Place(new QLabel(lines[k].label, this), lines[k].labelName, lines[k].labelId,
                              du.Rect(14, lines[k].y + 4, 110, 10));
        // Only the first label is kept, so that EnableSourcePortGroup can grey it with the port
        // group.
        if (k == 0) portLabel_ = label;
        *values[k] = Place(new QLabel(this), lines[k].valueName, lines[k].valueId, du.Rect(126, lines[k].y + 4, 220, 10));
        (*values[k])->setTextFormat(Qt::PlainText);
    }
    Place(new QLabel("Selected Interface: ", this), "IDC_CC_INTERFACE_LABEL", IDC_CC_INTERFACE_LABEL,
          du.Rect(14, 290, 110, 10));
    // A read-only line edit without a frame, so that an interface text longer than the field can
    // still be scrolled.
    interfaceValue_ = Place(new QLineEdit(this), "IDC_CC_INTERFACE_VALUE", IDC_CC_INTERFACE_VALUE,
                            du.Rect(126, 288, 220, 12));
    interfaceValue_->setReadOnly(true);
    interfaceValue_->setFrame(false);

    // The buttons use control ids 1, 2 and 4 for OK, Cancel and Help.
    ok_ = Place(new QPushButton("OK", this), "IDOK", 1, du.Rect(109, 316, 50, 14));
    auto* cancel = Place(new QPushButton("Cancel", this), "IDCANCEL", 2, du.Rect(165, 316, 50, 14));
    auto* help = Place(new QPushButton("Help", this), "IDHELP", 4, du.Rect(221, 316, 50, 14));
    ok_->setDefault(true);

    for (QGroupBox* g : {listGroup_, versionGroup_, multihomedGroup_, portGroup_,
                         findChild<QGroupBox*>("IDC_CC_CURRENT_GROUP")})
        SetTextColor(g, kGroupTitle);
    for (QWidget* w : std::initializer_list<QWidget*>{hostValue_, resolvedValue_, interfaceValue_, versionValue_,
                                                      addressValue_, portValue_, note_})
        SetTextColor(w, kNavy);
    QFont bold = font();
    bold.setPixelSize(14);
    bold.setWeight(QFont::DemiBold);
    for (QWidget* w : std::initializer_list<QWidget*>{versionValue_, resolvedValue_, interfaceValue_, portValue_,
                                                      hostValue_, addressValue_})
        w->setFont(bold);
    // The default interface's text is longer than the template's field in
    // this font: the field keeps its place under the other values and grows
    // to the right, and its group and the dialog widen with it. Like the
    // other values it stands on the dialog's own background.
    const int margins = 8;
    QRect value = interfaceValue_->geometry();
    value.translate(-2, 0);  // a line edit keeps 2 pixels before its text
    // The field is at least as wide as the dual-stack default text in the bold font, plus the
    // margins.
    value.setWidth(std::max(value.width(), QFontMetrics(bold).horizontalAdvance(QLatin1String(kDefaultDual)) + margins));
    interfaceValue_->setGeometry(value);
    QPalette valuePalette = interfaceValue_->palette();
    // The base colour is set to the window colour, so the edit looks like the labels around it.
    valuePalette.setColor(QPalette::Base, valuePalette.color(QPalette::Window));
    interfaceValue_->setPalette(valuePalette);
    if (auto* current = findChild<QGroupBox*>(QStringLiteral("IDC_CC_CURRENT_GROUP"))) {
        // Clear of the frame's two lines by a pixel; the groups keep one
        // right edge.
        const int right = std::max(current->geometry().right(), value.right() + 4);
        for (QGroupBox* g : {listGroup_, versionGroup_, multihomedGroup_, portGroup_, current})
            g->resize(right - g->x() + 1, g->height());
        // The dialog keeps 7 dialog units to the right of the groups' common edge and never
        // becomes narrower than it already is.
        setFixedWidth(std::max(width(), right + 1 + du.X(7)));
    }

    // activated fires only for a user's choice, not for setCurrentIndex, so FillList and
    // OnSelectIPAddress can select items without running this handler.
    connect(interfaces_, &QComboBox::activated, this, [this] { OnInterfaceChange(); });
    connect(radios_[0], &QRadioButton::clicked, this, [this] { OnIPv4Only(); });
    connect(radios_[1], &QRadioButton::clicked, this, [this] { OnIPv6Only(); });
    connect(radios_[2], &QRadioButton::clicked, this, [this] { OnAutoIPVersion(); });
    connect(selectAddress_, &QPushButton::clicked, this, [this] { OnSelectIPAddress(); });
    connect(portCheck_, &QCheckBox::toggled, this, [this] { OnSourcePortCheck(); });
    // While the box is ticked, the current-parameter port mirrors the edit as it is typed.
    connect(portEdit_, &QLineEdit::textChanged, this, [this] {
        if (portCheck_->isChecked()) portValue_->setText(portEdit_->text());
    });
    connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });
}

// Maps the ids of five value labels to their widgets; any other id gives nullptr.
QLabel* CConfigCnx::Value(int id) const {
    switch (id) {
        case IDC_CC_PORT_VALUE: return portValue_;
        case IDC_CC_HOST_VALUE: return hostValue_;
        case IDC_CC_RESOLVED_VALUE: return resolvedValue_;
        case IDC_CC_IPVERSION_VALUE: return versionValue_;
        case IDC_CC_ADDRESS_VALUE: return addressValue_;
        default: return nullptr;
    }
}

// False when no row is attached.
bool CConfigCnx::IsReceiverRow() const { return m_pRow && m_pRow->IsReceiverRow; }

// OnInitDialog runs only once, so a second exec keeps the state the previous session left.
int CConfigCnx::exec() {
    if (!initialised_) OnInitDialog();
    return QDialog::exec();
}

void CConfigCnx::OnInitDialog() {
    initialised_ = true;
    // The dual-stack text is in place while interfaces are enumerated; it is replaced by the
    // system-choice text before the list is filled.
    g_DefaultInterfaceText = kDefaultDual;
    // A stored version of 1 checks IPv6 only, 0 checks IPv4 only, and any other value checks
    // automatic (for example, 5 gives 2).
    SetVersion(m_pRow->IpVersion == 1 ? 1 : (m_pRow->IpVersion == 0 ? 0 : 2));
    // The return value is the list index of the row's interface; a negative value disables the
    // list in FillList.
    const int found = EnumerateInterfaces(*m_pRow, *m_pRowState, m_Interfaces.get());
    // Named by what the computer has: "(IPv4)" without IPv6, "(IPv6)" on a
    // network without IPv4.
    g_DefaultInterfaceText = QStringLiteral("Default: ") + QString::fromStdString(SystemChoiceText());
    // Must run before FillList, which reads hasIpv6_ to choose the forced version.
    ShowIpv6Presence(g_IPv6Available.load(std::memory_order_relaxed) != 0);
    FillList(found);
    setWindowTitle(QString::asprintf(IsReceiverRow() ? "Netvolley V2 Zentrel - Local IP Address and IP Version "
                                                       "selection for connection #%2.2d"
                                                     : "Netvolley V2 Zentrel - Source IP Address and IP Version "
                                                       "selection for connection #%2.2d",
                                     m_nRow + 1));
    nv::KeepTitleVisible(*this, nv::ControlsOnGrowth::Kept);
    ShowSelectedAddress(true, SelectedEntry());
    // The cache is dropped so that ShowCurrentParameters resolves the row's address again.
    m_Resolved.reset();
    ShowCurrentParameters();
    RefreshChoices();
    ShowSourcePort();
}

void CConfigCnx::ShowIpv6Presence(bool present) {
    hasIpv6_ = present;
    // A computer without IPv6 is offered IPv4 only, and told why.
    radios_[1]->setVisible(present);
    note_->setText(present ? QStringLiteral("Note: IPv6 is only available with Windows XP and later.")
                           : QStringLiteral("Note: this computer has no IPv6 (no interface has an IPv6 address): "
                                            "IPv4 only."));
}

// Fills the list from the table until the first entry with an empty text, and shows "Undefined" as
// the default interface text.
void CConfigCnx::FillList(int found) {
    interfaces_->clear();
    int listed = 0;
    if (found >= 0) {
        for (int i = 0; i < kInterfaceTableSize; ++i) {
            const InterfaceEntry& e = m_Interfaces->Entries[i];
            if (e.Text[0] == '\0') break;
            const std::string_view text = nv::FieldText(e.Text);
            interfaces_->addItem(text == "Undefined" ? g_DefaultInterfaceText : nv::FromCp1252(text));
            ++listed;
        }
    }
    // An index past the listed entries falls back to 0: found 3 with 2 entries listed selects
    // entry 0.
    if (found >= listed) found = 0;
    // When enumeration failed or at most one entry is listed, the list is greyed and the version
    // is forced to automatic if IPv6 is present, or to IPv4 only if not; listDisabled_ then keeps
    // RefreshChoices from re-enabling the radios.
    if (found < 0 || listed <= 1) {
        if (listed > 0) interfaces_->setCurrentIndex(0);
        listDisabled_ = true;
        interfaces_->setEnabled(false);
        listGroup_->setEnabled(false);
        EnableVersionChoice(false, hasIpv6_ ? 2 : 0);
    } else {
        interfaces_->setCurrentIndex(found);
    }
}

const InterfaceEntry* CConfigCnx::Entry(int i) const {
    // Bounded by the table size, not by the number of listed items.
    return (i >= 0 && i < kInterfaceTableSize) ? &m_Interfaces->Entries[i] : nullptr;
}

// -1 for an empty list.
int CConfigCnx::SelectedEntry() const { return interfaces_->count() > 0 ? interfaces_->currentIndex() : -1; }

int CConfigCnx::CheckedVersion() const {
    if (radios_[1]->isChecked()) return 1;
    if (radios_[0]->isChecked()) return 0;
    // With no radio checked, the version counts as automatic (2).
    return 2;
}

void CConfigCnx::SetVersion(int version) {
    for (int k = 0; k < 3; ++k) radios_[k]->setChecked(k == version);
}

// AF_UNSPEC while no address has been resolved.
int CConfigCnx::HeldFamily() const { return m_Resolved ? m_Resolved->family : AF_UNSPEC; }

bool CConfigCnx::RowUsesIpv6() const {
    const int v = CheckedVersion();
    if (v != 2) return v == 1;
    const int family = HeldFamily();
    // In automatic mode the resolved family decides; with nothing resolved, the row's stored
    // IsIPv6 flag decides.
    return family == AF_UNSPEC ? m_pRow->IsIPv6 != 0 : family == AF_INET6;
}

void CConfigCnx::EnableVersionChoice(bool enable, int version) {
    // Disabling forces the given version first; enabling keeps whatever radio is checked.
    if (!enable) SetVersion(version);
    for (QRadioButton* r : radios_) r->setEnabled(enable);
    versionGroup_->setEnabled(enable);
    for (QLabel* t : versionTexts_) t->setEnabled(enable);
}

void CConfigCnx::ShowCurrentParameters() {
    const std::string_view address = nv::FieldText(m_pRow->Address);
    const int v = CheckedVersion();
    auto autoText = [this] {
        switch (HeldFamily()) {
            case AF_INET: return "IPv4 automatically selected";
            case AF_INET6: return "IPv6 automatically selected";
            default: return "Unknown";
        }
    };
    QString resolved;
    QString version;
    if (address == "NO_ADDRESS") {
        resolved = "Unspecified";
        version = v == 1 ? "IPv6" : (v == 0 ? "IPv4" : autoText());
    } else if (address == "ANY_ADDRESS") {
        // The wildcard address shown depends only on whether IPv6 only is checked; automatic is
        // shown as IPv4.
        resolved = v == 1 ? "::0 (IPv6)" : "255.255.255.255 (IPv4)";
        version = v == 1 ? "IPv6" : (v == 0 ? "IPv4" : "IPv4 automatically selected");
    } else {
        // A version checked since the address was resolved asks for an
        // address of its own family ("::1" has none in IPv4).
        if (m_Resolved && v != 2 && m_Resolved->family != (v == 1 ? AF_INET6 : AF_INET)) m_Resolved.reset();
        if (!m_Resolved) {
            const std::string host(address);
            ResolvedAddress r;
            bool found = false;
            auto lookUp = [&] {
                found = ResolveAddress(host.c_str(), 2009, m_pRow->Protocol == 0 ? 1 : 0, &r, nullptr, v);
            };
            // An address literal is resolved at once on the GUI thread.
            if (nv::IsAddressLiteral(host))
                lookUp();
            else
                nv::RunAwayFromGui(lookUp);  // the window goes on while a name is looked up
            // A failed lookup leaves the cache empty, so the next refresh tries again.
            if (found) m_Resolved = r;
        }
        // A row marked with an invalid address shows "Unspecified" even when a lookup succeeded.
        if (m_bRowAddressInvalid || !m_Resolved) {
            resolved = "Unspecified";
        } else if (m_Resolved->family == AF_INET6) {
            resolved = Ipv6Text(reinterpret_cast<const sockaddr_in6*>(&m_Resolved->addr)->sin6_addr.s6_addr);
        } else {
            resolved = Ipv4Text(reinterpret_cast<const sockaddr_in*>(&m_Resolved->addr)->sin_addr.s_addr);
        }
        version = v == 1 ? "IPv6" : (v == 0 ? "IPv4" : autoText());
    }
    resolvedValue_->setText(resolved);
    versionValue_->setText(version);
    const int sel = SelectedEntry();
    // Entry 0 shows the default text and a positive index shows the entry's text; -1 leaves the
    // previous text in place.
    if (sel == 0) {
        interfaceValue_->setText(g_DefaultInterfaceText);
    } else if (const InterfaceEntry* e = sel > 0 ? Entry(sel) : nullptr) {
        interfaceValue_->setText(nv::FromCp1252Field(e->Text, sizeof e->Text));
    }
    interfaceValue_->setCursorPosition(0);
    // The invalid mark replaces the host text, except for the "NO_ADDRESS" placeholder.
    if (m_bRowAddressInvalid && address != "NO_ADDRESS") {
        hostValue_->setText(IsReceiverRow() ? "Invalid Source IP Address or Host Name"
                                            : "Invalid IP Address or Host Name");
    } else {
        hostValue_->setText(nv::FromCp1252(address));
    }
}

void CConfigCnx::RefreshChoices() {
    const InterfaceEntry* e = Entry(SelectedEntry());
    // The version the interface allows comes first, so that what the lower
    // part and the address choice show follows the version checked.
    if (e && !listDisabled_) {
        // A dual-stack interface enables the radios and keeps the checked version; an IPv6-only
        // interface forces 1; any other interface forces 0.
        if (e->HasIpv6 && e->HasIpv4) {
            EnableVersionChoice(true, CheckedVersion());
        } else if (e->HasIpv6) {
            EnableVersionChoice(false, 1);
        } else {
            EnableVersionChoice(false, 0);
        }
    }
    ShowCurrentParameters();
    // With no entry (an empty list), the address panel is greyed.
    if (!e) {
        ShowSelectedAddress(false, -1);
        return;
    }
    // IPv4 only gives AF_INET; otherwise the family is whatever has been resolved.
    const int family = CheckedVersion() == 0 ? AF_INET : HeldFamily();
    bool offered;
    // The label names the row's family, and the panel is offered only when the interface has
    // several addresses to choose from.
    if (RowUsesIpv6()) {
        addressLabel_->setText("IPv6 Address selected:");
        offered = e->SeveralIpv6 != 0;
    } else {
        addressLabel_->setText("IPv4 Address selected:");
        offered = family == AF_INET ? e->SeveralIpv4 != 0 : e->SeveralIpv6 != 0;
    }
    ShowSelectedAddress(offered, SelectedEntry());
}

void CConfigCnx::ShowSelectedAddress(bool enable, int entry) {
    const InterfaceEntry* e = Entry(entry);
    // The default interface (0) shows a single space and a missing entry shows nothing; both grey
    // the panel whatever enable was passed.
    if (entry <= 0 || !e) {
        addressValue_->setText(entry == 0 ? " " : "");
        enable = false;
    } else if (RowUsesIpv6()) {
        addressValue_->setText(Ipv6Text(e->Ipv6Address));
    } else {
        addressValue_->setText(Ipv4Text(e->Ipv4Address));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{multihomedGroup_, selectAddress_, addressLabel_, addressValue_})
        w->setEnabled(enable);
}

void CConfigCnx::OnInterfaceChange() {
    // Choosing the default interface checks IPv4 only when g_WindowsVersionClass is 6 or above.
    if (SelectedEntry() == 0 && g_WindowsVersionClass >= 6) SetVersion(0);
    ShowCurrentParameters();
    RefreshChoices();
}

void CConfigCnx::OnIPv4Only() {
    SetVersion(0);
    RefreshChoices();
}

void CConfigCnx::OnIPv6Only() {
    SetVersion(1);
    RefreshChoices();
}

void CConfigCnx::OnAutoIPVersion() {
    SetVersion(2);
    RefreshChoices();
}

void CConfigCnx::OnSelectIPAddress() {
    const int sel = SelectedEntry();
    // The default interface, or no selection, has no address to choose.
    if (sel <= 0) return;
    InterfaceEntry& e = m_Interfaces->Entries[sel];
    // The family the row will use, as the panel shows it.
    CSelect_IPAddr dlg(&e, RowUsesIpv6(), this);
    const int result = s_RunSelectAddress ? s_RunSelectAddress(dlg) : dlg.exec();
    if (result == QDialog::Accepted) {
        // The entry's text is rebuilt as its name part followed by the address of each family it
        // has, using the address just chosen.
        std::string text = NamePart(e.Text, sizeof e.Text);
        if (e.HasIpv4 && !e.HasIpv6) {
            text += std::string(" (IPv4 Address: ") + IPv4ToText(e.Ipv4Address) + ")";
        } else if (e.HasIpv6 && !e.HasIpv4) {
            text += " (IPv6 Address: " + IPv6ToText(e.Ipv6Address) + ")";
        } else {
            text += std::string(" (IPv4 Address: ") + IPv4ToText(e.Ipv4Address) + " - IPv6 Address: " +
                    IPv6ToText(e.Ipv6Address) + ")";
        }
        // The new text stays in the table, so accept copies it into the row's Interface field.
        nv::CopyToField(e.Text, text);
        interfaces_->setItemText(sel, nv::FromCp1252Field(e.Text, sizeof e.Text));
        interfaces_->setCurrentIndex(sel);
        ShowSelectedAddress(true, sel);
    }
    // Runs whether the choice was accepted or cancelled.
    ShowCurrentParameters();
}

void CConfigCnx::ShowSourcePort() {
    // Protocol 2 has no source port; receiver rows grey the group too, after the edit and the
    // check box have been set from the row.
    if (m_pRow->Protocol == 2) {
        EnableSourcePortGroup(false);
    } else {
        portEdit_->ShowValue(m_pRow->SourcePort);
        EnableSourcePortGroup(true);
        portCheck_->setChecked(m_pRow->UseSourcePort != 0);
        // Called directly because setChecked emits no toggled signal when the state does not
        // change.
        OnSourcePortCheck();
    }
    if (IsReceiverRow()) EnableSourcePortGroup(false);
}

void CConfigCnx::EnableSourcePortGroup(bool enable) {
    portCheck_->setEnabled(enable);
    portGroup_->setEnabled(enable);
    portLabel_->setEnabled(enable);
    portValue_->setEnabled(enable);
    // Disabling also clears the shown port; enabling sets the edit's integer filter and its
    // 1..65535 limits again each time.
    if (!enable) {
        portEdit_->EnableWindow(false);
        portValue_->clear();
    } else {
        // The edit's range check keeps OK grey for a value outside 1..65535
        // while the box is ticked.
        portEdit_->m_bFilterOn = 1;
        portEdit_->m_bKeyFilter = 1;
        portEdit_->m_bIntegerField = 1;
        portEdit_->m_bBeepAndRed = 1;
        portEdit_->m_fMin = 1.0f;
        portEdit_->m_fMax = 65535.0f;
    }
}

void CConfigCnx::OnSourcePortCheck() {
    const bool checked = portCheck_->isChecked();
    portEdit_->EnableWindow(checked);
    // Unticked, the value names the stack-assigned port.
    portValue_->setText(checked ? portEdit_->text() : QString(kStackPort));
}

void CConfigCnx::OnHelp() {
    nv::controls::ShowHelpPage(IsReceiverRow() ? "HELP-PARAMCNX-RECEIVER" : "HELP-PARAMCNX-SENDER");
}

void CConfigCnx::accept() {
    const bool portTicked = portCheck_->isEnabled() && portCheck_->isChecked();
    // Only a box that is both enabled and ticked is validated: "0" parses below 1, so CheckRange
    // runs and the dialog stays open with nothing written.
    if (portTicked) {
        const int64_t port = CMyEdit::ParseValue(portEdit_->text());
        if (port < 1 || port > 65535) {
            portEdit_->CheckRange();
            return;
        }
    }
    // Stored with the same 0/1/2 encoding that OnInitDialog reads.
    m_pRow->IpVersion = CheckedVersion();
    const int sel = SelectedEntry();
    // With no selection (-1), none of the interface fields are written.
    if (const InterfaceEntry* e = Entry(sel)) {
        m_pRowState->Ipv6IfIndex = e->Ipv6IfIndex;
        nv::CopyToField(m_pRow->Interface, nv::FieldText(e->Text));
        // The default interface clears the IPv4 address to 0 but leaves the row's IPv6 fields as
        // they were.
        if (sel == 0) {
            m_pRowState->Ipv4Address = 0;
        } else {
            // Each address family is copied only when the entry has it.
            if (e->HasIpv4) m_pRowState->Ipv4Address = e->Ipv4Address;
            if (e->HasIpv6) {
                std::memcpy(m_pRowState->ZoneIndices, e->ZoneIndices, sizeof m_pRowState->ZoneIndices);
                std::memcpy(m_pRowState->Ipv6Multicast, e->Ipv6Multicast, 16);
                std::memcpy(m_pRowState->Ipv6Address, e->Ipv6Address, 16);
            }
        }
    }
    // A ticked box stores the parsed edit text as the source port.
    if (portCheck_->isChecked()) {
        m_pRow->UseSourcePort = 1;
        m_pRow->SourcePort = static_cast<int32_t>(CMyEdit::ParseValue(portEdit_->text()));
    } else {
        m_pRow->UseSourcePort = 0;
    }
    // The cache is dropped on both exits, so the address is resolved again at the dialog's next
    // refresh.
    m_Resolved.reset();
    QDialog::accept();
}

void CConfigCnx::reject() {
    m_Resolved.reset();
    QDialog::reject();
}
