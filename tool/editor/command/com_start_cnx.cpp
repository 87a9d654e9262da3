/*
 * Builds the page for the set-and-start-connections command. It covers the connection subset,
 * destination address, port and protocol, DSCP, data size with inter packet delay or mean
 * throughput, and a volume or duration limit. The checkbox, radio and protocol handlers keep the
 * enable states consistent. A volume and a duration exclude each other, the throughput widgets
 * follow ThroughputFields, and ICMP greys the port, throughput and volume fields and relabels the
 * delay as a reply timeout. LoadCommand fills the widgets from a record and ends with
 * OnProtocolChange; SaveCommand validates through CheckParameters and writes back only what is set
 * and applies to the protocol.
 */
#include "tool/editor/command/com_start_cnx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <cstddef>
#include <cstring>

#include "generator/controls/control_id.h"
#include "generator/controls/my_edit.h"
#include "generator/format/value_text.h"
#include "platform/ui/program_locale.h"
#include "platform/ui/qtext.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/cnx_rules.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/resources/editor_ids.h"
#include "tool/resources/string_table.h"

using nv::editor::Place;

namespace {

// One limit serves the line edit, the trim applied on load and the StorableText check on save.
constexpr int kAddressChars = 90;
// DSCP is a six-bit field, so 0x3F (63) is the largest value.
constexpr int kMaxDscp = 0x3F;
// Shown units (decimal, binary) and the stored text of each position.
struct Unit {
    const char* decimal;
    const char* binary;
    const char* stored;
};
// LoadCommand maps stored text back to a position, and SaveCommand maps a position to stored text,
// so this order must match the order of the combo items.
constexpr Unit kUnits[] = {{"B", "B", "B"}, {"KB", "KiB", "KB"}, {"MB", "MiB", "MB"}, {"GB", "GiB", "GB"},
                           {"Pkt", "Pkt", "Pkt"}};

// The constructor first sets the decimal caption and then replaces it once the unit setting has
// been read.
QString ThroughputCaption(bool binary) {
    return binary ? QStringLiteral("Mean throughput per connection (in Kib/s, min. is 8 Kib/s)")
                  : QStringLiteral("Mean throughput per connection (in kb/s, min. is 8 kb/s)");
}

}  // namespace

CComStartCnx::CComStartCnx(QWidget* host) : CParameterPage(host, IDD_COM_START_CNX, "IDD_COM_START_CNX", 216, 193) {
    const nv::DialogUnits& du = Du();
    auto* subset = Place<QGroupBox>(this, du, "IDC_SUBSET_GROUP", 7, 2, 202, 44, QStringLiteral("Connections Subset"));
    m_Boxes = nv::editor::MakeConnectionBoxes(subset, du, IDC_CNX_CHECK_FIRST, 5, 12);

    auto* dest = Place<QGroupBox>(this, du, "IDC_DESTINATION_GROUP", 7, 47, 202, 25,
                                  QStringLiteral("Destination IP Address or Host Name"));
    m_Address = Place<QLineEdit>(dest, du, "IDC_ADDRESS", 6, 10, 190, 12);
    m_Address->setMaxLength(kAddressChars);
    m_Address->setAccessibleName(QStringLiteral("IP Address or Host Name"));  // no label in its group

    auto* portGroup = Place<QGroupBox>(this, du, "IDC_PORT_GROUP", 7, 73, 150, 27, QStringLiteral("Port and Protocol"));
    m_PortLabel = Place<QLabel>(portGroup, du, "IDC_PORT_LABEL", 5, 12, 20, 9, QStringLiteral("Port:"));
    m_Port = nv::editor::NumberField(portGroup, "IDC_PORT", 1, 65535, 5);
    m_Port->setGeometry(du.Rect(26, 10, 28, 12));
    Place<QLabel>(portGroup, du, "IDC_PROTOCOL_LABEL", 58, 12, 35, 9, QStringLiteral("Protocol: "));
    m_Protocol = Place<QComboBox>(portGroup, du, "IDC_PROTOCOL", 93, 9, 52, 13);
    auto* dscpGroup = Place<QGroupBox>(this, du, "IDC_DSCP_GROUP", 160, 73, 49, 27, QStringLiteral("DSCP"));
    Place<QLabel>(dscpGroup, du, "IDC_DSCP_LABEL", 3, 12, 26, 9, QStringLiteral("Value: "));
    m_Dscp = nv::editor::HexField(dscpGroup, "IDC_DSCP", kMaxDscp);
    m_Dscp->setGeometry(du.Rect(29, 10, 16, 12));
    m_Dscp->setAccessibleName(QStringLiteral("DSCP value"));  // "Value" twice on the page

    m_SizeGroup = Place<QGroupBox>(this, du, "IDC_SIZE_GROUP", 7, 101, 202, 56,
                                   QStringLiteral("Data Size and Inter Packet Delay (IPD)"));
    Place<QLabel>(m_SizeGroup, du, "IDC_DATA_SIZE_LABEL", 5, 12, 76, 9, QStringLiteral("Data Size (in bytes): "));
    m_DataSize = nv::editor::NumberField(m_SizeGroup, "IDC_DATA_SIZE", 1, 65535, 5);
    m_DataSize->setGeometry(du.Rect(82, 10, 28, 12));
    m_DelayLabel = Place<QLabel>(m_SizeGroup, du, "IDC_DELAY_LABEL", 114, 12, 46, 9, QStringLiteral("IPD (in ms): "));
    // The delay field accepts 0; an empty delay is saved as -1.
    m_Delay = nv::editor::NumberField(m_SizeGroup, "IDC_DELAY", 0, 9999, 4);
    m_Delay->setGeometry(du.Rect(162, 10, 30, 12));
    m_MeanThroughputBox = Place<QCheckBox>(m_SizeGroup, du, "IDC_MEAN_THROUGHPUT_CHECK", 5, 25, 192, 10,
                                           ThroughputCaption(false));
    m_ThroughputLabel = Place<QLabel>(m_SizeGroup, du, "IDC_THROUGHPUT_LABEL", 12, 41, 26, 9, QStringLiteral("Value: "));
    // The minimum of 8 matches the minimum stated in the throughput caption.
    m_MeanThroughput = nv::editor::NumberField(m_SizeGroup, "IDC_MEAN_THROUGHPUT", 8, 999999, 6);
    m_MeanThroughput->setGeometry(du.Rect(38, 39, 34, 12));
    m_MeanThroughput->setAccessibleName(QStringLiteral("Mean throughput value (kb/s)"));
    m_SizeAdjustable = Place<QRadioButton>(m_SizeGroup, du, "IDC_SIZE_ADJUSTABLE", 76, 36, 120, 9,
                                           QStringLiteral("Data size adjustable"));
    m_DelayAdjustable = Place<QRadioButton>(m_SizeGroup, du, "IDC_DELAY_ADJUSTABLE", 76, 46, 120, 9,
                                            QStringLiteral("Inter packet delay adjustable"));

    m_VolumeBox = Place<QCheckBox>(this, du, "IDC_VOLUME_CHECK", 9, 161, 104, 10, QStringLiteral("Volume per connection"));
    m_Volume = nv::editor::NumberField(this, "IDC_VOLUME", 1, 9999, 4);
    m_Volume->setGeometry(du.Rect(116, 160, 30, 12));
    m_VolumeUnit = Place<QComboBox>(this, du, "IDC_VOLUME_UNIT", 150, 159, 40, 13);
    m_VolumeUnit->setAccessibleName(QStringLiteral("Volume unit"));
    m_DurationBox = Place<QCheckBox>(this, du, "IDC_DURATION_CHECK", 9, 177, 92, 10, QStringLiteral("Duration"));
    m_Duration = Place<QTimeEdit>(this, du, "IDC_DURATION", 116, 176, 50, 13);

    // With auto-exclusivity off, Qt does not uncheck one radio when the other is checked; their
    // states are left to the ThroughputFields calls.
    for (QRadioButton* r : {m_SizeAdjustable, m_DelayAdjustable}) r->setAutoExclusive(false);

    // Set-up: nothing chosen, the dependent fields grey.
    m_VolumeUnit->setEnabled(false);
    m_Volume->EnableWindow(false);
    m_Duration->setEnabled(false);
    // Size adjustable is the default choice, while both radios start disabled.
    m_SizeAdjustable->setChecked(true);
    m_MeanThroughput->EnableWindow(false);
    m_SizeAdjustable->setEnabled(false);
    m_DelayAdjustable->setEnabled(false);
    m_ThroughputLabel->setEnabled(false);
    // Index 0, "None", means no protocol and is never written by SaveCommand; IcmpSelected and
    // LoadCommand both work from the item text.
    m_Protocol->addItems({QStringLiteral("None"), QStringLiteral("TCP"), QStringLiteral("UDP"), QStringLiteral("ICMP"),
                          QStringLiteral("SCTP")});
    m_Protocol->setCurrentIndex(0);
    // Only the unit setting is read again (the generator may have changed
    // it); a full settings load would reopen the trace file.
    const bool binary = CMyListBox::ReadUnitSetting();
    // Items are added in kUnits order, so a combo index is also a kUnits position.
    for (const Unit& u : kUnits) m_VolumeUnit->addItem(QString::fromLatin1(binary ? u.binary : u.decimal));
    m_VolumeUnit->setCurrentIndex(0);
    m_Duration->setLocale(nv::ProgramLocale());
    m_Duration->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // 00:00:00 is the value that CheckParameters refuses while the duration box is checked.
    m_Duration->setTime(QTime(0, 0, 0));
    m_MeanThroughputBox->setText(ThroughputCaption(binary));

    nv::AttachCtrlIds(
        this, {{"IDC_ADDRESS", IDC_ADDRESS},
               {"IDC_PORT_LABEL", IDC_PORT_LABEL},
               {"IDC_PORT", IDC_PORT},
               {"IDC_PROTOCOL", IDC_PROTOCOL},
               {"IDC_DSCP", IDC_DSCP},
               {"IDC_SIZE_GROUP", IDC_SIZE_GROUP},
               {"IDC_DATA_SIZE", IDC_DATA_SIZE},
               {"IDC_DELAY_LABEL", start_cnx_ids::IDC_DELAY_LABEL},
               {"IDC_DELAY", IDC_DELAY},
               {"IDC_MEAN_THROUGHPUT_CHECK", IDC_MEAN_THROUGHPUT_CHECK},
               {"IDC_THROUGHPUT_LABEL", start_cnx_ids::IDC_THROUGHPUT_LABEL},
               {"IDC_MEAN_THROUGHPUT", IDC_MEAN_THROUGHPUT},
               {"IDC_SIZE_ADJUSTABLE", IDC_SIZE_ADJUSTABLE},
               {"IDC_DELAY_ADJUSTABLE", IDC_DELAY_ADJUSTABLE},
               {"IDC_VOLUME_CHECK", IDC_VOLUME_CHECK},
               {"IDC_VOLUME", IDC_VOLUME},
               {"IDC_VOLUME_UNIT", IDC_VOLUME_UNIT},
               {"IDC_DURATION_CHECK", IDC_DURATION_CHECK},
               {"IDC_DURATION", start_cnx_ids::IDC_DURATION}});

    // Their state, however it changed (a click, Space, a screen reader's
    // toggle action), sets what they enable.
    connect(m_VolumeBox, &QCheckBox::toggled, this, &CComStartCnx::OnVolume);
    connect(m_DurationBox, &QCheckBox::toggled, this, &CComStartCnx::OnDuration);
    connect(m_MeanThroughputBox, &QCheckBox::toggled, this, &CComStartCnx::OnMeanThroughput);
    // clicked fires only on user action, so LoadCommand calls these handlers directly.
    connect(m_SizeAdjustable, &QRadioButton::clicked, this, &CComStartCnx::OnDataSizeAdjustable);
    connect(m_DelayAdjustable, &QRadioButton::clicked, this, &CComStartCnx::OnDelayAdjustable);
    // LoadCommand blocks this signal while restoring the protocol, then calls OnProtocolChange
    // itself once.
    connect(m_Protocol, &QComboBox::currentIndexChanged, this, &CComStartCnx::OnProtocolChange);
}

// A temporary ThroughputFields wraps the page's widgets for each call, so any state between calls
// lives only in the widgets.
void CComStartCnx::ApplyThroughputRule() {
    nv::editor::ThroughputFields{m_MeanThroughputBox, m_ThroughputLabel, m_MeanThroughput, m_SizeAdjustable,
                                 m_DelayAdjustable, m_DataSize, m_Delay}
        .Apply();
}

// Matches on the shown item text, so it depends on the "ICMP" entry added in the constructor.
bool CComStartCnx::IcmpSelected() const { return m_Protocol->currentText() == QLatin1String("ICMP"); }

void CComStartCnx::OnVolume() {
    // The box has already toggled; a volume and a duration exclude each other.
    const bool on = m_VolumeBox->isChecked();
    m_VolumeUnit->setEnabled(on);
    m_Volume->EnableWindow(on);
    // When the duration box was checked, clearing it re-enters OnDuration through toggled; both
    // handlers end with the same enable states.
    if (on) m_DurationBox->setChecked(false);
    m_Duration->setEnabled(m_DurationBox->isChecked());
}

void CComStartCnx::OnDuration() {
    // The box has already toggled: checked now means it was clear.
    const bool on = m_DurationBox->isChecked();
    // When the volume box was checked, clearing it re-enters OnVolume through toggled before the
    // states below are set again.
    if (on) m_VolumeBox->setChecked(false);
    const bool volume = m_VolumeBox->isChecked();
    m_VolumeUnit->setEnabled(volume);
    m_Volume->EnableWindow(volume);
    m_Duration->setEnabled(on);
}

void CComStartCnx::OnMeanThroughput() { ApplyThroughputRule(); }

void CComStartCnx::OnDataSizeAdjustable() {
    nv::editor::ThroughputFields{m_MeanThroughputBox, m_ThroughputLabel, m_MeanThroughput, m_SizeAdjustable,
                                 m_DelayAdjustable, m_DataSize, m_Delay}
        .ClickSizeAdjustable();
}

void CComStartCnx::OnDelayAdjustable() {
    nv::editor::ThroughputFields{m_MeanThroughputBox, m_ThroughputLabel, m_MeanThroughput, m_SizeAdjustable,
                                 m_DelayAdjustable, m_DataSize, m_Delay}
        .ClickDelayAdjustable();
}

void CComStartCnx::OnProtocolChange() {
    // The duration box and the delay field stay usable under ICMP; the delay is relabelled as a
    // reply timeout, and returning early skips the throughput rule.
    if (IcmpSelected()) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_PortLabel, m_MeanThroughputBox, m_SizeAdjustable,
                                                          m_DelayAdjustable, m_ThroughputLabel, m_VolumeBox,
                                                          m_VolumeUnit})
            w->setEnabled(false);
        for (CMyEdit* f : {m_Port, m_MeanThroughput, m_Volume}) f->EnableWindow(false);
        m_DelayLabel->setText(QStringLiteral("RT (in ms):"));
        m_SizeGroup->setTitle(QStringLiteral("Data Size and Reply Timeout(RT)"));
        return;
    }
    // Leaving ICMP rebuilds every greyed state from the boxes; for example, a volume box still
    // checked from before gets its value and unit fields back.
    m_Port->EnableWindow(true);
    for (QWidget* w : std::initializer_list<QWidget*>{m_PortLabel, m_MeanThroughputBox, m_VolumeBox})
        w->setEnabled(true);
    m_DelayLabel->setText(QStringLiteral("IPD (in ms):"));
    m_SizeGroup->setTitle(QStringLiteral("Data Size and Inter Packet Delay (IPD)"));
    ApplyThroughputRule();
    m_VolumeUnit->setEnabled(m_VolumeBox->isChecked());
    m_Volume->EnableWindow(m_VolumeBox->isChecked());
    m_Duration->setEnabled(m_DurationBox->isChecked());
}

void CComStartCnx::LoadCommand(const ScenarioCommand& record) {
    // Records with any other code leave the page as built.
    if (record.Message.Code != S_SET_AND_START_CNX) return;
    const StartCnxParameters& p = record.Message.Parameters.StartCnx;
    nv::editor::LoadFlags(m_Boxes, p.ConnectionFlags);
    {
        // Blocking signals stops OnProtocolChange from running before the other fields are filled;
        // an empty name leaves the combo as it is.
        const QString name = nv::editor::StoredProtocol(nv::ProtocolText(p), true);
        const QSignalBlocker block(m_Protocol);
        if (!name.isEmpty()) m_Protocol->setCurrentIndex(m_Protocol->findText(name));
    }
    // Stored text longer than the field's limit is cut to kAddressChars characters.
    m_Address->setText(nv::editor::FieldString(p.Address, sizeof p.Address).left(kAddressChars));
    if (p.Port > 0) nv::editor::ShowStored(m_Port, p.Port);
    // A negative DSCP means unset; otherwise two uppercase hex digits are shown, so 10 becomes
    // "0A".
    if (p.Dscp >= 0) m_Dscp->setText(QString::asprintf("%2.2X", p.Dscp & 0xFF));
    if (p.Volume > 0) {
        nv::editor::ShowStored(m_Volume, p.Volume);
        m_VolumeBox->setChecked(true);
        m_VolumeUnit->setEnabled(true);
        m_Volume->EnableWindow(true);
        m_DurationBox->setChecked(false);
        m_Duration->setEnabled(false);
        const QString unit = nv::editor::FieldString(p.VolumeUnit, sizeof p.VolumeUnit);
        // The unit index moves only on a match with a stored text; otherwise it keeps its current
        // position.
        for (int i = 0; i < static_cast<int>(std::size(kUnits)); ++i)
            if (unit == QLatin1String(kUnits[i].stored)) m_VolumeUnit->setCurrentIndex(i);
    }
    // When both a volume and a duration are positive, this block runs last, and the duration wins.
    if (p.Duration > 0) {
        m_VolumeBox->setChecked(false);
        m_VolumeUnit->setEnabled(false);
        m_Volume->EnableWindow(false);
        m_DurationBox->setChecked(true);
        m_Duration->setEnabled(true);
        // QTimeEdit holds a time of day, so the seconds wrap at one day: 90061 seconds (25 h 1 min
        // 1 s) shows as 01:01:01.
        m_Duration->setTime(QTime(0, 0, 0).addSecs(p.Duration % 86400));
    }
    if (p.MeanThroughput > 0) {
        nv::editor::ShowStored(m_MeanThroughput, p.MeanThroughput);
        // A nonzero AdjustDelay selects size adjustable, mirroring SaveCommand, which writes 1
        // when that radio is checked.
        if (p.AdjustDelay != 0) OnDataSizeAdjustable();
        else OnDelayAdjustable();
        m_MeanThroughputBox->setChecked(true);
        ApplyThroughputRule();
    }
    if (p.DataSize > 0) nv::editor::ShowStored(m_DataSize, p.DataSize);
    // With a mean throughput and a nonzero AdjustDelay, the stored delay is not shown.
    if (p.InterPacketDelay >= 0 && (p.MeanThroughput <= 0 || p.AdjustDelay == 0))
        nv::editor::ShowStored(m_Delay, p.InterPacketDelay);
    // Runs last so the protocol's greying and the throughput rule act on the fully loaded boxes.
    OnProtocolChange();
}

// Checks run in order, and the first failure shows its message through Refuse and stops; an empty
// port, data size or delay passes.
bool CComStartCnx::CheckParameters() {
    auto refuse = [this](int id) {
        Refuse(id);
        return false;
    };
    if (!nv::editor::AnyChecked(m_Boxes)) return refuse(IDS_SELECT_ONE_CONNECTION);
    const int64_t port = nv::editor::FieldValue(m_Port);
    if (!m_Port->text().isEmpty() && (port < 1 || port > 65535)) return refuse(IDS_PORT_RANGE);
    // The DSCP text is read as hex, so "40" (64) is refused.
    if (ParseHexByte(nv::ToCp1252(m_Dscp->text())) > kMaxDscp) return refuse(IDS_DSCP_RANGE);
    if (m_VolumeBox->isChecked()) {
        if (m_Volume->text().isEmpty()) return refuse(IDS_VOLUME_MISSING);
        if (nv::editor::FieldValue(m_Volume) <= 0) return refuse(IDS_VOLUME_NOT_POSITIVE);
    }
    if (m_DurationBox->isChecked() && m_Duration->time() == QTime(0, 0, 0)) return refuse(IDS_DURATION_NOT_POSITIVE);
    if (m_MeanThroughputBox->isChecked()) {
        if (m_MeanThroughput->text().isEmpty()) return refuse(IDS_THROUGHPUT_MISSING);
        if (nv::editor::FieldValue(m_MeanThroughput) <= 0) return refuse(IDS_THROUGHPUT_NOT_POSITIVE);
    }
    const int64_t size = nv::editor::FieldValue(m_DataSize);
    if (!m_DataSize->text().isEmpty() && (size < 1 || size > 65535)) return refuse(IDS_PACKET_SIZE_RANGE);
    // Typed keys are digits only, but a pasted text may carry a sign.
    if (!m_Delay->text().isEmpty() && nv::editor::FieldValue(m_Delay) < 0) return refuse(IDS_DELAY_NEGATIVE);
    std::string address;
    // The address check's result is the page's result; the converted text is discarded here.
    return nv::editor::StorableText(this, m_Address->text(), kAddressChars, address);
}

bool CComStartCnx::SaveCommand(ScenarioCommand& record) {
    if (!CheckParameters()) return false;
    StartCnxParameters& p = record.Message.Parameters.StartCnx;
    nv::editor::SaveFlags(m_Boxes, p.ConnectionFlags);
    std::string address;
    // CheckParameters has already accepted the address, so the result is not checked again; an
    // empty address leaves p.Address as it was.
    nv::editor::StorableText(this, m_Address->text(), kAddressChars, address);
    if (!address.empty()) nv::editor::WriteText(p.Address, address);
    const bool icmp = IcmpSelected();
    // The protocol text goes to the Protocol member's byte offset inside p, and only a protocol
    // other than "None" is written.
    if (m_Protocol->currentIndex() > 0)
        nv::editor::WriteProtocol(reinterpret_cast<char*>(&p) + offsetof(StartCnxParameters, Protocol),
                                  m_Protocol->currentText());
    // Under ICMP, or with an empty field, the stored port keeps its previous value.
    if (!m_Port->text().isEmpty() && !icmp) p.Port = static_cast<int32_t>(nv::editor::FieldValue(m_Port));
    p.Dscp = static_cast<int16_t>(ParseHexByte(nv::ToCp1252(m_Dscp->text())));
    // Under ICMP a checked volume box is skipped, and a checked duration is saved instead; with
    // neither saved, both stored members keep their values.
    if (m_VolumeBox->isChecked() && !icmp) {
        p.Volume = static_cast<int32_t>(nv::editor::FieldValue(m_Volume));
        // Clamping turns an index of -1 into 0, so the "B" unit is stored.
        const int unit = std::max(0, m_VolumeUnit->currentIndex());
        nv::editor::WriteText(p.VolumeUnit, kUnits[unit].stored);
        p.Duration = 0;
    } else if (m_DurationBox->isChecked()) {
        // Seconds since midnight: 01:30:00 is stored as 5400.
        p.Duration = QTime(0, 0, 0).secsTo(m_Duration->time());
        p.Volume = 0;
    }
    if (m_MeanThroughputBox->isChecked() && !icmp) {
        p.MeanThroughput = static_cast<int32_t>(nv::editor::FieldValue(m_MeanThroughput));
        p.AdjustDelay = m_SizeAdjustable->isChecked() ? 1 : 0;
    }
    if (!m_DataSize->text().isEmpty()) p.DataSize = static_cast<int32_t>(nv::editor::FieldValue(m_DataSize));
    // An empty delay is stored as -1, which LoadCommand treats as unset because it shows only
    // values of 0 and above.
    p.InterPacketDelay = m_Delay->text().isEmpty() ? -1 : static_cast<int32_t>(nv::editor::FieldValue(m_Delay));
    return true;
}
