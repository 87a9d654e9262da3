/*
 * Runs the SET CONNECTION(S) page: connection boxes, remote address, port, protocol and working
 * mode. Below them, two areas share one place: the generator's size, delay and throughput
 * controls, and a file name group. The working mode picks which area shows, and the protocol
 * decides which modes are offered, since SCTP gets only four of the seven. LoadCommand fills the
 * controls from SetCnxParameters, then calls OnProtocolChange to fit the mode list and the areas
 * to the loaded protocol. SaveCommand writes only the fields that the page holds values for.
 */
#include "tool/editor/command/com_set_cnx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <cstddef>
#include <cstring>

#include "generator/controls/control_id.h"
#include "generator/controls/my_edit.h"
#include "tool/editor/command/cnx_rules.h"
#include "tool/editor/tool_hooks.h"
#include "tool/resources/editor_ids.h"
#include "tool/resources/string_table.h"

using nv::editor::Place;

namespace {

constexpr int kAddressChars = 90;
// Used only for the file name, while the address uses kAddressChars; both are byte limits given to
// StorableText.
constexpr std::size_t kFileNameBytes = 254;

struct ModeName {
    const char* name;
    // code is the value stored in WorkingMode; the table is in code order, so on the full list an
    // item's index is code + 1.
    int code;
    bool sctp;  // offered with SCTP
};
constexpr ModeName kModes[] = {{"Current", -1, true},     {"Absorber", 0, true},    {"Absorber File", 1, true},
                               {"Echoer", 2, false},      {"Echoer File", 3, false}, {"Generator", 4, false},
                               {"Disable", 5, true}};

}  // namespace

CComSetCnx::CComSetCnx(QWidget* host) : CParameterPage(host, IDD_COM_SET_CNX, "IDD_COM_SET_CNX", 216, 193) {
    const nv::DialogUnits& du = Du();
    auto* outer = Place<QGroupBox>(this, du, "IDC_SET_GROUP", 7, 2, 202, 64, QStringLiteral("Connections to set"));
    m_All = Place<QPushButton>(outer, du, "IDC_ALL", 40, 9, 50, 12, QStringLiteral("All"));
    m_None = Place<QPushButton>(outer, du, "IDC_NONE", 110, 9, 50, 12, QStringLiteral("None"));
    auto* subset = Place<QGroupBox>(outer, du, "IDC_SUBSET_GROUP", 4, 22, 194, 40, QStringLiteral("Connections Subset"));
    m_Boxes = nv::editor::MakeConnectionBoxes(subset, du, IDC_CNX_CHECK_FIRST, 5, 11);

    auto* remote = Place<QGroupBox>(this, du, "IDC_REMOTE_GROUP", 7, 67, 202, 25,
                                    QStringLiteral("Remote IP Address or Host Name"));
    m_Address = Place<QLineEdit>(remote, du, "IDC_ADDRESS", 6, 10, 190, 12);
    m_Address->setMaxLength(kAddressChars);
    m_Address->setAccessibleName(QStringLiteral("IP Address or Host Name"));  // no label in its group

    auto* portGroup = Place<QGroupBox>(this, du, "IDC_PORT_GROUP", 7, 93, 202, 27,
                                       QStringLiteral("Listening to Port and Protocol with a Working Mode"));
    Place<QLabel>(portGroup, du, "IDC_PORT_LABEL", 5, 12, 20, 9, QStringLiteral("Port:"));
    m_Port = nv::editor::NumberField(portGroup, "IDC_PORT", 1, 65535, 5);
    m_Port->setGeometry(du.Rect(26, 10, 26, 12));
    Place<QLabel>(portGroup, du, "IDC_PROTOCOL_LABEL", 55, 12, 35, 9, QStringLiteral("Protocol: "));
    m_Protocol = Place<QComboBox>(portGroup, du, "IDC_PROTOCOL", 90, 9, 44, 13);
    m_WorkingMode = Place<QComboBox>(portGroup, du, "IDC_WORKING_MODE", 137, 9, 61, 13);
    m_WorkingMode->setAccessibleName(QStringLiteral("Working Mode"));

    // The generator group and the file group share the area below.
    m_SizeGroup = Place<QGroupBox>(this, du, "IDC_GENERATOR_GROUP", 7, 122, 202, 68,
                                   QStringLiteral("Data Size and Inter Packet Delay (IPD)"));
    m_DataSizeLabel = Place<QLabel>(this, du, "IDC_DATA_SIZE_LABEL", 12, 134, 76, 9, QStringLiteral("Data Size (in bytes): "));
    m_DataSize = nv::editor::NumberField(this, "IDC_DATA_SIZE", 1, 65535, 5);
    m_DataSize->setGeometry(du.Rect(88, 132, 28, 12));
    m_DelayLabel = Place<QLabel>(this, du, "IDC_DELAY_LABEL", 120, 134, 44, 9, QStringLiteral("IPD (in ms): "));
    m_Delay = nv::editor::NumberField(this, "IDC_DELAY", 0, 9999, 4);
    m_Delay->setGeometry(du.Rect(165, 132, 30, 12));
    // Named whatever shows first when the Generator mode brings them.
    m_DataSize->setAccessibleName(QStringLiteral("Data Size (in bytes)"));
    m_Delay->setAccessibleName(QStringLiteral("IPD (in ms)"));
    m_Frame = Place<QFrame>(this, du, "IDC_GENERATOR_FRAME", 11, 147, 194, 40);
    m_Frame->setFrameShape(QFrame::Box);
    m_MeanThroughputBox = Place<QCheckBox>(this, du, "IDC_MEAN_THROUGHPUT_CHECK", 14, 150, 190, 10,
                                           QStringLiteral("Mean throughput per connection (in kb/s, min. is 8 kb/s)"));
    m_ThroughputLabel = Place<QLabel>(this, du, "IDC_THROUGHPUT_LABEL", 16, 166, 26, 9, QStringLiteral("Value: "));
    m_MeanThroughput = nv::editor::NumberField(this, "IDC_MEAN_THROUGHPUT", 8, 999999, 6);
    m_MeanThroughput->setGeometry(du.Rect(42, 164, 34, 12));
    m_MeanThroughput->setAccessibleName(QStringLiteral("Mean throughput value (kb/s)"));
    m_SizeAdjustable = Place<QRadioButton>(this, du, "IDC_SIZE_ADJUSTABLE", 84, 162, 118, 9,
                                           QStringLiteral("Data size adjustable"));
    m_DelayAdjustable = Place<QRadioButton>(this, du, "IDC_DELAY_ADJUSTABLE", 84, 173, 118, 9,
                                            QStringLiteral("Inter packet delay adjustable"));
    // With auto exclusion off, Qt does not uncheck one button when the other is clicked;
    // OnDataSizeAdjustable and OnDelayAdjustable pass the clicks to ThroughputFields.
    for (QRadioButton* r : {m_SizeAdjustable, m_DelayAdjustable}) r->setAutoExclusive(false);

    m_FileGroup = Place<QGroupBox>(this, du, "IDC_FILE_GROUP", 7, 122, 202, 44, QStringLiteral("Filename"));
    m_FileName = Place<QLineEdit>(m_FileGroup, du, "IDC_FILE_NAME", 6, 11, 190, 12);
    m_FileName->setAccessibleName(QStringLiteral("File name"));
    m_Browse = Place<QPushButton>(m_FileGroup, du, "IDC_BROWSE", 146, 26, 50, 14, QStringLiteral("Browse ..."));
    // The generator controls are children of the page, not of m_SizeGroup, and m_FileGroup covers
    // the same area; raising them keeps them drawn above both groups.
    for (QWidget* w : std::initializer_list<QWidget*>{m_DataSizeLabel, m_DataSize, m_DelayLabel, m_Delay, m_Frame,
                                                      m_MeanThroughputBox, m_ThroughputLabel, m_MeanThroughput,
                                                      m_SizeAdjustable, m_DelayAdjustable})
        w->raise();

    m_Protocol->addItems({QStringLiteral("None"), QStringLiteral("TCP"), QStringLiteral("UDP"), QStringLiteral("SCTP")});
    m_Protocol->setCurrentIndex(0);
    // The page starts with protocol None, Data size adjustable checked, the throughput controls
    // disabled, the full mode list set to Current, and both areas hidden.
    m_SizeAdjustable->setChecked(true);
    m_MeanThroughput->EnableWindow(false);
    m_SizeAdjustable->setEnabled(false);
    m_DelayAdjustable->setEnabled(false);
    m_ThroughputLabel->setEnabled(false);
    FillModes(false);
    m_WorkingMode->setCurrentIndex(0);
    ShowGenerator(false);
    ShowFile(false);

    nv::AttachCtrlIds(this, {{"IDC_ALL", IDC_ALL},
                                 {"IDC_NONE", IDC_NONE},
                                 {"IDC_ADDRESS", IDC_ADDRESS},
                                 {"IDC_PORT", IDC_PORT},
                                 {"IDC_PROTOCOL", IDC_PROTOCOL},
                                 {"IDC_WORKING_MODE", IDC_WORKING_MODE},
                                 {"IDC_GENERATOR_GROUP", IDC_GENERATOR_GROUP},
                                 {"IDC_DATA_SIZE_LABEL", IDC_DATA_SIZE_LABEL},
                                 {"IDC_DATA_SIZE", IDC_DATA_SIZE},
                                 {"IDC_DELAY_LABEL", set_cnx_ids::IDC_DELAY_LABEL},
                                 {"IDC_DELAY", IDC_DELAY},
                                 {"IDC_GENERATOR_FRAME", IDC_GENERATOR_FRAME},
                                 {"IDC_MEAN_THROUGHPUT_CHECK", IDC_MEAN_THROUGHPUT_CHECK},
                                 {"IDC_THROUGHPUT_LABEL", set_cnx_ids::IDC_THROUGHPUT_LABEL},
                                 {"IDC_MEAN_THROUGHPUT", IDC_MEAN_THROUGHPUT},
                                 {"IDC_SIZE_ADJUSTABLE", IDC_SIZE_ADJUSTABLE},
                                 {"IDC_DELAY_ADJUSTABLE", IDC_DELAY_ADJUSTABLE},
                                 {"IDC_FILE_GROUP", IDC_FILE_GROUP},
                                 {"IDC_FILE_NAME", set_cnx_ids::IDC_FILE_NAME},
                                 {"IDC_BROWSE", set_cnx_ids::IDC_BROWSE}});

    connect(m_All, &QPushButton::clicked, this, [this] { nv::editor::CheckAll(m_Boxes, true); });
    connect(m_None, &QPushButton::clicked, this, [this] { nv::editor::CheckAll(m_Boxes, false); });
    connect(m_MeanThroughputBox, &QCheckBox::toggled, this, &CComSetCnx::OnMeanThroughput);
    connect(m_SizeAdjustable, &QRadioButton::clicked, this, &CComSetCnx::OnDataSizeAdjustable);
    connect(m_DelayAdjustable, &QRadioButton::clicked, this, &CComSetCnx::OnDelayAdjustable);
    connect(m_Browse, &QPushButton::clicked, this, &CComSetCnx::OnBrowse);
    connect(m_WorkingMode, &QComboBox::currentIndexChanged, this, &CComSetCnx::OnWorkingModeChange);
    connect(m_Protocol, &QComboBox::currentIndexChanged, this, &CComSetCnx::OnProtocolChange);
}

void CComSetCnx::FillModes(bool sctp) {
    // Signals are blocked so that clearing and refilling the list does not run
    // OnWorkingModeChange; each item carries its mode code as data.
    const QSignalBlocker block(m_WorkingMode);
    m_WorkingMode->clear();
    for (const ModeName& m : kModes)
        if (!sctp || m.sctp) m_WorkingMode->addItem(QString::fromLatin1(m.name), m.code);
}

int CComSetCnx::SelectedModeCode() const {
    const QVariant code = m_WorkingMode->currentData();
    // An empty list has no current data, which counts as -1, the same as Current.
    return code.isValid() ? code.toInt() : -1;
}

void CComSetCnx::ShowGenerator(bool show) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_DataSize, m_Delay, m_MeanThroughput, m_MeanThroughputBox,
                                                      m_SizeAdjustable, m_DelayAdjustable, m_ThroughputLabel, m_Frame,
                                                      m_SizeGroup, m_DelayLabel, m_DataSizeLabel})
        w->setVisible(show);
}

void CComSetCnx::ShowFile(bool show) { m_FileGroup->setVisible(show); }

// Gathers the throughput widgets each time a handler needs them; the three handlers below only
// pass their work on to ThroughputFields.
static nv::editor::ThroughputFields Fields(CComSetCnx& p) {
    return {p.m_MeanThroughputBox, p.m_ThroughputLabel, p.m_MeanThroughput, p.m_SizeAdjustable,
            p.m_DelayAdjustable,   p.m_DataSize,        p.m_Delay};
}

void CComSetCnx::OnMeanThroughput() { Fields(*this).Apply(); }
void CComSetCnx::OnDataSizeAdjustable() { Fields(*this).ClickSizeAdjustable(); }
void CComSetCnx::OnDelayAdjustable() { Fields(*this).ClickDelayAdjustable(); }

void CComSetCnx::OnWorkingModeChange() {
    // Code 4 (Generator) shows the generator area, codes 1 and 3 (Absorber File and Echoer File)
    // show the file area with their own title, and any other code hides both.
    switch (SelectedModeCode()) {
        case 4:
            ShowFile(false);
            ShowGenerator(true);
            break;
        case 1:
        case 3:
            ShowGenerator(false);
            ShowFile(true);
            m_FileGroup->setTitle(
                QString::fromLatin1(ToolString(SelectedModeCode() == 1 ? IDS_ABSORBER_FILE : IDS_ECHOER_FILE)));
            break;
        default:
            ShowGenerator(false);
            ShowFile(false);
    }
}

void CComSetCnx::OnProtocolChange() {
    // The mode is kept by its text. For example, switching to SCTP while Echoer is selected
    // refills the list without Echoer, findText gives -1, and the first item, Current, is
    // selected.
    const QString mode = m_WorkingMode->currentText();
    FillModes(m_Protocol->currentText() == QLatin1String("SCTP"));
    const int found = m_WorkingMode->findText(mode);
    {
        const QSignalBlocker block(m_WorkingMode);
        // Signals are blocked so the areas are set by the single call below, once the list and its
        // selection are final.
        m_WorkingMode->setCurrentIndex(found >= 0 ? found : 0);
    }
    OnWorkingModeChange();
}

void CComSetCnx::OnBrowse() {
    FileChoice choice;
    choice.caption = QStringLiteral("Data file");
    // A receiving connection writes the file: a new name is taken too.
    choice.anyName = true;
    choice.defaultSuffix = QStringLiteral("txt");
    choice.filter = QStringLiteral("All files (*.*)");
    // Opens in the documents folder and proposes the name now in the field.
    choice.folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    choice.proposedName = m_FileName->text();
    const std::optional<std::string> chosen = ChooseFile(choice, this);
    if (!chosen || chosen->empty()) return;
    const QString path = QString::fromStdString(*chosen);
    std::string bytes;
    // A path that does not fit within kFileNameBytes is not put in the field.
    if (!nv::editor::StorableText(this, path, kFileNameBytes, bytes)) return;
    m_FileName->setText(path);
}

void CComSetCnx::LoadCommand(const ScenarioCommand& record) {
    const SetCnxParameters& p = record.Message.Parameters.SetCnx;
    nv::editor::LoadFlags(m_Boxes, p.ConnectionFlags);
    {
        // An empty name leaves the protocol combo as it is; signals are blocked so
        // OnProtocolChange runs only at the end.
        const QString name = nv::editor::StoredProtocol(nv::ProtocolText(p), false);
        const QSignalBlocker block(m_Protocol);
        if (!name.isEmpty()) m_Protocol->setCurrentIndex(m_Protocol->findText(name));
    }
    m_Address->setText(nv::editor::FieldString(p.Address, sizeof p.Address).left(kAddressChars));
    // A port of zero or less leaves the field empty.
    if (p.Port > 0) nv::editor::ShowStored(m_Port, p.Port);
    {
        // A mode the list does not know selects "Current".
        const QSignalBlocker block(m_WorkingMode);
        // The index is code + 1, as on the full list the constructor builds: a stored -1 selects
        // index 0 and a stored 5 selects index 6, Disable. OnProtocolChange at the end reselects
        // by text.
        const int mode = p.WorkingMode >= -1 && p.WorkingMode <= 5 ? p.WorkingMode : -1;
        m_WorkingMode->setCurrentIndex(mode + 1);
    }
    // The area for the stored mode is shown here directly, because the mode combo's signals were
    // blocked.
    if (p.WorkingMode == 1 || p.WorkingMode == 3) {
        ShowGenerator(false);
        ShowFile(true);
        m_FileName->setText(nv::editor::FieldString(p.FileName, sizeof p.FileName));
    } else if (p.WorkingMode == 4) {
        ShowGenerator(true);
        ShowFile(false);
        if (p.MeanThroughput > 0) {
            nv::editor::ShowStored(m_MeanThroughput, p.MeanThroughput);
            // A nonzero AdjustDelay calls the Data size adjustable handler; SaveCommand stores 1
            // when that button is checked.
            if (p.AdjustDelay != 0) OnDataSizeAdjustable();
            else OnDelayAdjustable();
            m_MeanThroughputBox->setChecked(true);
            OnMeanThroughput();
        }
        if (p.DataSize > 0) nv::editor::ShowStored(m_DataSize, p.DataSize);
        // The delay is shown when it is not negative and either no throughput was stored or
        // AdjustDelay is 0. For example, a throughput of 100 with AdjustDelay 1 leaves the delay
        // field as it was.
        if (p.InterPacketDelay >= 0 && (p.MeanThroughput <= 0 || p.AdjustDelay == 0))
            nv::editor::ShowStored(m_Delay, p.InterPacketDelay);
    }
    // Fits the mode list to the loaded protocol, keeps the mode by its text, and shows the
    // matching area.
    OnProtocolChange();
}

bool CComSetCnx::CheckParameters() {
    bool ok = true;
    // The first three tests gather refusals before returning; the throughput, size and delay tests
    // below return at their first refusal.
    if (!nv::editor::AnyChecked(m_Boxes)) {
        Refuse(IDS_SELECT_ONE_CONNECTION);
        ok = false;
    }
    // Refused when the page would change nothing: no port, no address, protocol None and mode
    // Current.
    if (m_Port->text().isEmpty() && m_Address->text().isEmpty() && m_Protocol->currentIndex() <= 0 &&
        SelectedModeCode() == -1) {
        Refuse(IDS_SET_CNX_NOTHING);
        ok = false;
    }
    const int64_t port = nv::editor::FieldValue(m_Port);
    // For example, a port of 70000 is refused; an empty port is not tested here.
    if (!m_Port->text().isEmpty() && (port < 1 || port > 65535)) {
        Refuse(IDS_PORT_RANGE);
        ok = false;
    }
    auto refuse = [this](int id) {
        Refuse(id);
        return false;
    };
    if (m_MeanThroughputBox->isChecked()) {
        if (m_MeanThroughput->text().isEmpty()) return refuse(IDS_THROUGHPUT_MISSING);
        if (nv::editor::FieldValue(m_MeanThroughput) <= 0) return refuse(IDS_THROUGHPUT_NOT_POSITIVE);
    }
    const int64_t size = nv::editor::FieldValue(m_DataSize);
    if (!m_DataSize->text().isEmpty() && (size < 1 || size > 65535)) return refuse(IDS_PACKET_SIZE_RANGE);
    // Typed keys are digits only, but a pasted text may carry a sign.
    if (!m_Delay->text().isEmpty() && nv::editor::FieldValue(m_Delay) < 0) return refuse(IDS_DELAY_NEGATIVE);
    if (!ok) return false;
    std::string bytes;
    if (!nv::editor::StorableText(this, m_Address->text(), kAddressChars, bytes)) return false;
    const int mode = SelectedModeCode();
    // The file name must fit only for the two file modes, 1 and 3; bytes is a scratch result.
    if ((mode == 1 || mode == 3) && !nv::editor::StorableText(this, m_FileName->text(), kFileNameBytes, bytes))
        return false;
    return true;
}

bool CComSetCnx::SaveCommand(ScenarioCommand& record) {
    if (!CheckParameters()) return false;
    SetCnxParameters& p = record.Message.Parameters.SetCnx;
    nv::editor::SaveFlags(m_Boxes, p.ConnectionFlags);
    std::string bytes;
    // The result is not tested, since CheckParameters has just accepted the same text.
    nv::editor::StorableText(this, m_Address->text(), kAddressChars, bytes);
    // Fields the page leaves empty are not written, so the record keeps its earlier address, port,
    // protocol and file name.
    if (!bytes.empty()) nv::editor::WriteText(p.Address, bytes);
    if (!m_Port->text().isEmpty()) p.Port = static_cast<int32_t>(nv::editor::FieldValue(m_Port));
    if (m_Protocol->currentIndex() > 0)
        nv::editor::WriteProtocol(reinterpret_cast<char*>(&p) + offsetof(SetCnxParameters, Protocol),
                                  m_Protocol->currentText());
    const int mode = SelectedModeCode();
    // The mode is always written, as -1 for Current.
    p.WorkingMode = mode;
    // A file name is written only in the file modes, and only when the field is not empty.
    if ((mode == 1 || mode == 3) && !m_FileName->text().isEmpty()) {
        nv::editor::StorableText(this, m_FileName->text(), kFileNameBytes, bytes);
        nv::editor::WriteText(p.FileName, bytes);
    }
    if (mode == 4) {
        // Throughput and AdjustDelay are written only when the box is ticked; AdjustDelay is 1
        // when Data size adjustable is checked.
        if (m_MeanThroughputBox->isChecked()) {
            p.MeanThroughput = static_cast<int32_t>(nv::editor::FieldValue(m_MeanThroughput));
            p.AdjustDelay = m_SizeAdjustable->isChecked() ? 1 : 0;
        }
        if (!m_DataSize->text().isEmpty()) p.DataSize = static_cast<int32_t>(nv::editor::FieldValue(m_DataSize));
        // An empty delay field is stored as -1.
        p.InterPacketDelay = m_Delay->text().isEmpty() ? -1 : static_cast<int32_t>(nv::editor::FieldValue(m_Delay));
    }
    return true;
}
