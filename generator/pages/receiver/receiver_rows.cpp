// CReceiver: loading and judging the rows, and the row handlers.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/skin_button.h"
#include "generator/engine/address.h"
#include "generator/engine/interfaces.h"
#include "generator/format/value_text.h"
#include "generator/pages/connection/config_cnx.h"
#include "generator/pages/connection/connection_page_rows.h"
#include "generator/pages/connection/ipv6_packet_size.h"
#include "generator/pages/connection/readiness_pages.h"
#include "generator/pages/connection/traffic_dialogs.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/log/trace.h"
#include "platform/text/file_name.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/away_from_gui.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"
#include "platform/ui/storable_text.h"

namespace {

// An empty address field is replaced by this text, and DescribeAddress takes this text as valid
// without asking the resolver.
constexpr const char* kAnyAddress = "ANY_ADDRESS";
// An empty Interface field becomes this value on load. Rows holding it skip interface enumeration,
// and their descriptions show SystemChoiceText instead.
constexpr const char* kUndefined = "Undefined";
// This is the typing limit of a port field. SetPortText raises it for a longer loaded text:
// "123456" gets a limit of 6, while "80" keeps 5.
constexpr int kPortLimit = 5;
constexpr std::uint32_t kRed = 0x0000FF;
constexpr int kStringInterfaceTip = 213;
constexpr int kStringFileNotDefined = 199;
constexpr int kStringFileDefined = 200;
constexpr int kStringGeneratorParameters = 201;

// A version other than 0 or 1 reads as Unknown in the row description.
const char* VersionWord(int version) { return version == 1 ? "IPv6" : (version == 0 ? "IPv4" : "Unknown"); }

// The leading decimal number of a text ("80", "12ab" -> 12; none -> 0), kept
// in 32 bits.
int32_t DecimalValue(const QString& text) {
    const std::string bytes = text.toStdString();
    errno = 0;
    // strtoll skips leading blanks and takes a sign, so " -5" gives -5 and "abc" gives 0.
    // OnPortChange then refuses both as ports.
    const long long v = std::strtoll(bytes.c_str(), nullptr, 10);
    // Clamping keeps huge inputs out of range instead of wrapping: 4294967377 cast straight to 32
    // bits would become 81, but here it gives INT32_MAX, which the port check refuses.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

std::string Thousands(uint64_t v) {
    std::string out;
    FormatThousands(static_cast<int64_t>(v), out);
    return out;
}

}  // namespace

// --- Loading ----------------------------------------------------------------

void CReceiver::WriteAddress(int row, const QString& text) {
    CACEdit* edit = rows_[row].address;
    // The flag is raised around the programmatic setText and afterwards follows m_bReceiving,
    // staying 1 while the receiver runs.
    edit->m_bSkipAutoCompleteOnce = 1;
    edit->setText(text);
    edit->m_bSkipAutoCompleteOnce = m_bReceiving ? 1 : 0;
}

void CReceiver::SetPortText(int row, const QString& text) {
    // A loaded text wider than the typing limit is shown whole: a cut text
    // would be stored back as another port.
    CMyEdit* port = rows_[row].port;
    port->setMaxLength(std::max<int>(kPortLimit, static_cast<int>(text.size())));
    port->setText(text);
    port->setCursorPosition(0);  // a text wider than the field shows its start
}

void CReceiver::LoadFromContext() {
    // Only one scratch table is made, and only when the first row that names an interface needs
    // it; every later row in the loop reuses it.
    std::unique_ptr<InterfaceTable> scratch;
    for (int i = 0; i < kRows; ++i) {
        CnxParameters& rec = RowRecord(i);
        Row& row = rows_[i];
        WriteAddress(i, nv::FromCp1252Field(rec.Address, sizeof rec.Address));
        row.address->ShowDropDown(false);
        SetPortText(i, QString::number(rec.Port));
        // A stored mode outside the list selects nothing (-1). OnWorkingModeChange then leaves the
        // record's mode as it is, because it writes back only an index of 0 or more.
        row.mode->setCurrentIndex(rec.WorkingMode >= 0 && rec.WorkingMode < row.mode->count() ? rec.WorkingMode : -1);
        // Called for its side effects: the row button's label and enabling, the readiness entry
        // and the row tooltip.
        OnWorkingModeChange(i);
        // The list offers no SCTP: an SCTP row names its protocol all the
        // same, as an item after UDP that cannot be chosen.
        row.protocol->ShowUnlistedChoice(rec.Protocol == nv::kProtocolSctp ? QStringLiteral("SCTP") : QString());
        // The TCP and UDP protocol values are used directly as combo indexes. While receiving, the
        // interface button of such a row keeps its current state.
        if (rec.Protocol == nv::kProtocolTcp || rec.Protocol == nv::kProtocolUdp) {
            row.protocol->setCurrentIndex(rec.Protocol);
            if (!m_bReceiving) row.interface->setEnabled(true);
        } else {
            // SCTP (shown above) or a value no choice stands for.
            if (rec.Protocol != nv::kProtocolSctp) row.protocol->setCurrentIndex(-1);
            row.interface->setEnabled(false);
        }
        // When set (RcReloadSkippingValidation), the rows are shown as stored: no interface is
        // looked up and no address is resolved.
        if (!m_bSkipRowValidation) {
            if (rec.Interface[0] == '\0') nv::CopyToField(rec.Interface, kUndefined);
            if (nv::FieldText(rec.Interface) != kUndefined) {
                if (!scratch) scratch = std::make_unique<InterfaceTable>();
                EnumerateInterfaces(rec, m_Interfaces[i], scratch.get());
            }
            // The mark makes the unforced ValidateRow below do its work instead of returning
            // early. As a result, every row is judged again, with name lookups, on each full load.
            row.address->m_bRevalidate = 1;
            ValidateRow(i, false);
        }
        SyncReadiness(i);
    }
    // With auto export, an open file is closed and the group is decided again; without it, the
    // group is disarmed.
    if (g_ReceiverExport.AutoExport) {
        if (m_bExportOpen) OnStopExport();
        UpdateExportButtons();
        SetExportStatus(1);
    } else {
        g_ReceiverExport.Armed = 0;
        SetExportStatus(0);
    }
    // The skip applies to a single load only.
    m_bSkipRowValidation = 0;
    UpdateStartButton();
    list_->UpdateColumns();
}

// --- Judging a row ----------------------------------------------------------

void CReceiver::SyncReadiness(int row) {
    if (!readiness_ || !Valid(row)) return;
    const Row& r = rows_[row];
    // Readiness gets four facts per row: whether the address field has text, the invalid mark, and
    // the protocol and mode indexes.
    readiness_->SetReceiverRow(row, !r.address->text().isEmpty(), m_RowData[row].m_bAddressInvalid != 0,
                               r.protocol->currentIndex(), r.mode->currentIndex());
}

void CReceiver::SetAddressInvalid(int row, bool invalid) {
    m_RowData[row].m_bAddressInvalid = invalid ? 1 : 0;
    SyncReadiness(row);
}

void CReceiver::ShowAddressColour(int row) {
    const nv::ACEditRowData& d = m_RowData[row];
    CACEdit* edit = rows_[row].address;
    // An empty field is marked invalid but clears m_bInvalidDisplay (DescribeAddress), so only a
    // failed resolution colours the text. A value of -1 removes the override.
    edit->m_crTextOverride = (d.m_bAddressInvalid && d.m_bInvalidDisplay) ? static_cast<std::int64_t>(kRed) : -1;
    edit->update();
}

// Steps 2 to 4 of the judgement: the address block of the description, the
// row's address, flags and marks.
std::string CReceiver::DescribeAddress(int row, int version, std::string* separator) {
    CnxParameters& rec = RowRecord(row);
    nv::ACEditRowData& d = m_RowData[row];
    const std::string text = nv::ToCp1252(rows_[row].address->text());
    *separator = " \nSelected Interface: ";
    // Cleared on every judgement, so AddressRefusal reports only the latest one.
    addressFailures_[static_cast<std::size_t>(row)].clear();
    if (text.empty()) {
        *separator = "\nSelected Interface: ";
        // The empty field and the record both become ANY_ADDRESS. The row stays marked invalid,
        // yet it is not coloured, and row 0 still counts as valid for the row commands.
        WriteAddress(row, kAnyAddress);
        nv::CopyToField(rec.Address, kAnyAddress);
        rec.IsIPv6 = 0;
        SetAddressInvalid(row, true);
        d.m_bInvalidDisplay = 0;
        if (row == 0) m_bFirstRowAddressValid = 1;
        return std::string("IP Address or Host Name: NO_ADDRESS\nIP Address after resolution: Unspecified\nIP Version: ") +
               VersionWord(version);
    }
    if (text == kAnyAddress) {
        nv::CopyToField(rec.Address, kAnyAddress);
        // IsIPv6 follows the requested version directly; no resolver call is made for the
        // wildcard.
        rec.IsIPv6 = version == 1 ? 1 : 0;
        SetAddressInvalid(row, false);
        d.m_bInvalidDisplay = 0;
        if (row == 0) m_bFirstRowAddressValid = 1;
        // Without IPv6, "IPv6 only" reads as the address dialog shows it
        // there (the row is refused at its start).
        if (version == 1 && !IsIPv6Available())
            return "IP Address or Host Name: ANY_ADDRESS \nIP Address after resolution: Unspecified\nIP Version: IPv4";
        if (version == 1)
            return "IP Address or Host Name: ANY_ADDRESS \nIP Address after resolution: ::0 (IPv6)\nIP Version: IPv6";
        // Only version 0 omits the suffix; version 1 returned earlier, so the suffix appears for
        // any other value.
        return std::string("IP Address or Host Name: ANY_ADDRESS \nIP Address after resolution: 255.255.255.255 "
                           "(IPv4)\nIP Version: IPv4") +
               (version == 0 ? "" : " automatically selected");
    }
    const std::string port = nv::ToCp1252(rows_[row].port->text());
    ResolvedAddress resolved;
    char resolution[kAddressDescriptionSize] = {};
    bool found = false;
    std::string failure;
    // A name is looked up away from the GUI thread: the window goes on while
    // a late name server answers.
    auto lookUp = [&] {
        // The port text goes through atoi, so a non-numeric port resolves with port 0.
        found = ResolveAddress(text.c_str(), static_cast<unsigned>(std::atoi(port.c_str())), 1, &resolved,
                               resolution, version, &failure);
    };
    // A literal address is resolved at once on the GUI thread; only names go through
    // RunAwayFromGui.
    if (nv::IsAddressLiteral(text))
        lookUp();
    else
        nv::RunAwayFromGui(lookUp);
    if (found) {
        // The typed text is what the record keeps, not the resolved form; the resolved form goes
        // only into the description.
        nv::CopyToField(rec.Address, text);
        WriteAddress(row, nv::FromCp1252(text));
        if (resolved.family == AF_INET6) {
            const auto* a6 = reinterpret_cast<const sockaddr_in6*>(&resolved.addr);
            // A first byte of 0xFF marks an IPv6 multicast address (ff00::/8).
            rec.IsMulticast = a6->sin6_addr.s6_addr[0] == 0xFF ? 1 : 0;
            rec.IsBroadcast = 0;
            rec.IsIPv6 = 1;
        } else {
            const auto* a4 = reinterpret_cast<const sockaddr_in*>(&resolved.addr);
            const uint32_t a = ntohl(a4->sin_addr.s_addr);
            rec.IsMulticast = (a & 0xF0000000u) == 0xE0000000u ? 1 : 0;
            // The last octet 255 covers 255.255.255.255 and the subnet
            // broadcasts ending in .255.
            rec.IsBroadcast = (a & 0xFFu) == 0xFFu ? 1 : 0;
            rec.IsIPv6 = 0;
        }
        SetAddressInvalid(row, false);
        if (row == 0) m_bFirstRowAddressValid = 1;
        return "IP Address or Host Name: " + text + "\n" + std::string(nv::FieldText(resolution));
    }
    // The record keeps the refused text, so the context still holds what was typed, and the row is
    // coloured. For row 0, the first-row mark is cleared so that the row commands no longer offer
    // row 0's address.
    addressFailures_[static_cast<std::size_t>(row)] = failure;
    SetAddressInvalid(row, true);
    d.m_bInvalidDisplay = 1;
    nv::CopyToField(rec.Address, text);
    if (row == 0) m_bFirstRowAddressValid = 0;
    return std::string("IP Address or Host Name: Invalid Source IP Address or Host Name\nIP Address after "
                       "resolution: Undefined\nIP Version: ") +
           VersionWord(version);
}

std::string CReceiver::AddressRefusal(int row) const {
    // The result is empty unless the row is both invalid and shown invalid, so an emptied field
    // gives no refusal. For example, failure "Name or service not known" returns "Name or service
    // not known.".
    if (!Valid(row) || !m_RowData[row].m_bAddressInvalid || !m_RowData[row].m_bInvalidDisplay) return {};
    const std::string& failure = addressFailures_[static_cast<std::size_t>(row)];
    return (failure.empty() ? std::string("Invalid Source IP Address or Host Name") : failure) + ".";
}

std::string CReceiver::InterfacePart(int row, const std::string& separator) const {
    const std::string_view itf = nv::FieldText(RowRecord(row).Interface);
    return separator + (itf == kUndefined ? SystemChoiceText() : std::string(itf));
}

void CReceiver::ValidateRow(int row, bool force) {
    if (!Valid(row)) return;
    CACEdit* edit = rows_[row].address;
    edit->ShowDropDown(false);
    if (!edit->m_bRevalidate && !force) return;
    SetWaitCursor(true);
    CnxParameters& rec = RowRecord(row);
    // Emptied first; each branch of DescribeAddress writes it again.
    rec.Address[0] = '\0';
    // SCTP rows are always judged as IPv4, whatever their IpVersion holds.
    const int version = rec.Protocol == nv::kProtocolSctp ? 0 : rec.IpVersion;
    // "%2.2d" pads the number to two digits: row 2 reads "Connection #03".
    std::string d = QString::asprintf("Connection #%2.2d\n", row + 1).toStdString();
    std::string separator;
    d += DescribeAddress(row, version, &separator);
    d += InterfacePart(row, separator);
    // The description keeps 499 bytes and its terminator.
    nv::CopyToField(m_RowData[row].m_szDescription, d);
    edit->m_bRevalidate = 0;
    StoreHistory(row);
    const QString description = nv::FromCp1252(RowDescription(row));
    // While receiving, the tooltip is the description alone; when idle, the interface tip string
    // comes first.
    SetToolText(row + 1, m_bReceiving ? description
                                      : QString::asprintf(LoadStringText(kStringInterfaceTip), row + 1) + description);
    edit->ShowDropDown(false);
    SetWaitCursor(false);
    // A forced judgement of a row that does not show as invalid moves the focus to the main
    // dialog's IDC_START_ALL control, when that control is found. This includes a row whose
    // emptied field became ANY_ADDRESS.
    if (force && !m_RowData[row].m_bInvalidDisplay) {
        if (QWidget* main = nv::controls::MainWindow()) {
            if (QWidget* start = main->findChild<QWidget*>("IDC_START_ALL")) start->setFocus();
        }
    }
    ShowAddressColour(row);
    SyncReadiness(row);
    // The Start button is decided again only while the receiver is stopped.
    if (!m_bReceiving) UpdateStartButton();
}

void CReceiver::StoreHistory(int row) {
    // The history grows only while auto-completion is on.
    if (!nv::controls::AutoCompleteEnabled()) return;
    CACEdit::StoreHistoryEntry(m_AddressHistory, rows_[row].address->text());
}

void CReceiver::RefreshCnxInterface(int row) {
    if (!Valid(row)) return;
    CnxParameters& rec = RowRecord(row);
    // A row without a named interface returns here without any judgement.
    if (nv::FieldText(rec.Interface) == kUndefined) return;
    EnumerateInterfaces(rec, m_Interfaces[row], nullptr);
    ValidateRow(row, true);
}

void CReceiver::ProposeIfIPv6(int row, bool markWasSet) {
    CnxParameters& rec = RowRecord(row);
    // An IPv6 packet size is proposed only when this judgement actually ran (the mark was set),
    // the row is IPv6 and its address is valid.
    if (markWasSet && rec.IsIPv6 && !m_RowData[row].m_bAddressInvalid) ProposeIPv6PacketSize(rec, true, row);
}

void CReceiver::OnAddressKillFocus(int row) {
    // The mark is read before ValidateRow, because ValidateRow clears it.
    const bool mark = rows_[row].address->m_bRevalidate != 0;
    ValidateRow(row, false);
    ProposeIfIPv6(row, mark);
}

void CReceiver::OnAddressEnter(int row) {
    // Enter always forces a judgement and counts as one for the IPv6 proposal, even if the text
    // did not change.
    ValidateRow(row, true);
    ProposeIfIPv6(row, true);
}

// --- Row handlers -------------------------------------------------------------

void CReceiver::OnProtocolChange(int row) {
    const int choice = rows_[row].protocol->currentIndex();
    // Only TCP and UDP can be chosen here. The reload then rewrites all 16 rows from the record
    // and judges them all again.
    if (choice == nv::kProtocolTcp || choice == nv::kProtocolUdp) RowRecord(row).Protocol = choice;
    LoadFromContext();
}

void CReceiver::OnPortChange(int row) {
    CnxParameters& rec = RowRecord(row);
    CMyEdit* port = rows_[row].port;
    const QString text = port->text();
    const int32_t p = DecimalValue(text);
    // A refused separator holds the row back: its digits alone are not the port.
    rec.PortInvalid = (!text.isEmpty() && p >= 1 && p <= 65535 && !port->SeparatorRefused()) ? 0 : 1;
    port->OnKillFocus(QApplication::focusWidget());
    rec.Port = p;
    UpdateStartButton();
}

void CReceiver::OnWorkingModeChange(int row) {
    const int mode = rows_[row].mode->currentIndex();
    // An index of -1 leaves the record's mode untouched.
    if (mode >= 0) RowRecord(row).WorkingMode = mode;
    CxSkinButton* b = rows_[row].button;
    // Both file modes get an enabled Browse button and generator mode gets Param.; every other
    // mode shows a disabled Browse.
    const bool file = mode == nv::kModeAbsorberFile || mode == nv::kModeEchoerFile;
    const bool generator = mode == nv::kModeGenerator;
    b->setText(generator ? "Param." : "Browse");
    b->EnableWindow(file || generator);
    SyncReadiness(row);
    UpdateRowTooltip(row);
}

void CReceiver::UpdateRowTooltip(int row) {
    if (!Valid(row)) return;
    const CnxParameters& rec = RowRecord(row);
    const RxCnxRuntime& r = g_RuntimeStatistics.RxCnx[row];
    constexpr auto o = std::memory_order_relaxed;
    std::string mode;
    switch (rec.WorkingMode) {
        case nv::kModeAbsorber:
            mode = "Absorber";
            break;
        case nv::kModeEchoer:
            mode = "Echoer";
            break;
        case nv::kModeGenerator:
            mode = LoadStringText(kStringGeneratorParameters);
            break;
        default:
            // Both file modes, and any unknown mode value, describe the data file.
            if (rec.DataFileName[0] == '\0') {
                mode = LoadStringText(kStringFileNotDefined);
            } else {
                // The filled-in text is cut at 399 bytes if it runs longer.
                char text[400];
                std::snprintf(text, sizeof text, LoadStringText(kStringFileDefined),
                              std::string(nv::FieldText(rec.DataFileName)).c_str());
                mode = text;
            }
            break;
    }
    // Packet counts are shown only for UDP rows; byte counts are shown for every protocol.
    const bool udp = rec.Protocol == nv::kProtocolUdp;
    const std::string txPkts = udp ? Thousands(r.TxPackets.load(o)) : "N/A";
    const std::string rxPkts = udp ? Thousands(r.RxPackets.load(o)) : "N/A";
    std::string tip = QString::asprintf("Connection #%2.2d\n", row + 1).toStdString() + mode;
    tip += "\nTx Pkts=" + txPkts + " Bytes=" + Thousands(r.TxBytes.load(o));
    tip += "\nRx Pkts=" + rxPkts + " Bytes=" + Thousands(r.RxBytes.load(o));
    // Row buttons use tool ids 17..32: row 0 is tool 17.
    SetToolText(row + 17, nv::FromCp1252(tip));
}

void CReceiver::OnBrowseOrParameters(int row) {
    CnxParameters& rec = RowRecord(row);
    if (rows_[row].mode->currentIndex() == nv::kModeGenerator) {
        // When no traffic dialog set is available, only the button and tooltip are refreshed.
        if (TrafficParameterDialogs* dialogs = CurrentTrafficParameterDialogs()) dialogs->RunUnitary(row, false, nullptr);
        OnWorkingModeChange(row);
        return;
    }
    const QString title =
        QString::asprintf("%s for connection #%2.2d", "Netvolley V2 Zentrel - Receive File Name", row + 1);
    // The dialog starts in the context folder, preselecting the base name of the current file if
    // there is one. It is a save dialog, so a new name can be typed.
    QString start = QString::fromStdString(g_ContextFilesFolder);
    const std::string current = nv::FileSystemName(nv::FieldText(rec.DataFileName));
    if (!current.empty()) start += "/" + QFileInfo(QString::fromStdString(current)).fileName();
    const QString chosen = s_AskFileName ? s_AskFileName(this, title, start)
                                         : QFileDialog::getSaveFileName(this, title, start, "All files (*)");
    // A cancelled dialog or a name that the storable-text check refuses leaves the record
    // unchanged.
    if (!chosen.isEmpty() && !nv::RefuseUnstorable(chosen, this)) {
        std::string name;
        // The name must fit the DataFileName field; otherwise a warning is shown and the record
        // keeps its old name.
        if (nv::RecordFileName(chosen.toStdString(), sizeof rec.DataFileName, name)) {
            nv::CopyToField(rec.DataFileName, name);
            UpdateStartButton();
        } else {
            nv::ShowMessage("The file name \"" + chosen +
                                "\" is longer than 259 bytes or holds characters that a context cannot keep.\n"
                                "The file name of the connection is not changed.",
                            nv::MessageIcon::Warning);
        }
    }
    // The button and tooltip are refreshed on every path, including cancel.
    OnWorkingModeChange(row);
}

std::string CReceiver::InterfaceSummary(int row) {
    CnxParameters& rec = RowRecord(row);
    const std::string address(nv::FieldText(rec.Address));
    std::string s = QString::asprintf("Connection #%2.2d\n", row + 1).toStdString();
    s += "IP Address or Host Name: " + address + "\n";
    // No resolution is done here: any address other than ANY_ADDRESS reads as "Unspecified", and
    // ANY_ADDRESS with IPv6 also sets IsIPv6.
    if (address != kAnyAddress) {
        s += "IP Address after resolution: Unspecified";
    } else if (rec.IpVersion == 1) {
        s += "IP Address after resolution: ::0";
        rec.IsIPv6 = 1;
    } else {
        s += "IP Address after resolution: 255.255.255.255";
    }
    // An IpVersion other than 0 or 1 adds no version line.
    if (rec.IpVersion == 0) s += "\nIP Version: IPv4";
    if (rec.IpVersion == 1) s += " \nIP Version: IPv6";
    const std::string_view itf = nv::FieldText(rec.Interface);
    s += "\nSelected Interface: " + (itf == kUndefined ? SystemChoiceText() : std::string(itf));
    return s;
}

void CReceiver::OnSelectInterface(int row) {
    CnxParameters& rec = RowRecord(row);
    // The version is saved before the dialog so that a changed IP version can be detected
    // afterwards.
    const int32_t version = rec.IpVersion;
    const int result = nv::pages::RunInterfaceDialog(row, rec, m_RowData[row].m_bAddressInvalid != 0, m_Interfaces[row], this,
                                                     s_RunConfigCnx);
    // The button is released whatever the dialog returned.
    rows_[row].interface->setDown(false);
    if (result != QDialog::Accepted) return;
    // The mark makes ValidateRow judge the row in either case. Forcing, and with it the focus move
    // to Start, happens only when the dialog left the IP version unchanged.
    rows_[row].address->m_bRevalidate = 1;
    rec.IsReceiverRow = 1;
    ValidateRow(row, rec.IpVersion == version);
    // This replaces the description that ValidateRow just wrote, so the tooltip shows the
    // unresolved interface summary.
    nv::CopyToField(m_RowData[row].m_szDescription, InterfaceSummary(row));
    SetToolText(row + 1, QString::asprintf(LoadStringText(kStringInterfaceTip), row + 1) +
                             nv::FromCp1252(RowDescription(row)));
}
