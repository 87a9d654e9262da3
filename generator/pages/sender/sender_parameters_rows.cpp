// CSenderParameters: loading, judging and enabling the rows, and the mode.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/gui_thread.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/painted_statics.h"
#include "generator/engine/address.h"
#include "generator/engine/interfaces.h"
#include "generator/pages/checks/readiness.h"
#include "generator/pages/connection/ipv6_packet_size.h"
#include "generator/pages/connection/readiness_pages.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_stats_view.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/away_from_gui.h"
#include "platform/ui/qtext.h"

namespace {

// The text a row with no destination shows and stores in its record; DescribeDestination judges
// such a row invalid but does not paint it red.
constexpr const char* kNoAddress = "NO_ADDRESS";
// Typing limit of the port field, wide enough for 65535; SetPortText widens it for a longer loaded
// text.
constexpr int kPortLimit = 5;
// Typing limit of the data file name field, widened in LoadFromContext when the stored name is
// longer.
constexpr int kFileLimit = 259;
// Text colour given to a destination that is invalid and marked for display; see
// ShowAddressColour.
constexpr std::uint32_t kRed = 0x0000FF;

// Maps 1 to "IPv6" and 0 to "IPv4"; any other version yields the caller's word, e.g. 2 with
// "Unknown" gives "Unknown".
const char* VersionWord(int version, const char* otherwise) {
    return version == 1 ? "IPv6" : (version == 0 ? "IPv4" : otherwise);
}

// The leading decimal number of a text ("-1", "80", "12ab" -> 12), kept in
// 32 bits.
int32_t DecimalValue(const QString& text) {
    const std::string bytes = text.toStdString();
    errno = 0;
    const long long v = std::strtoll(bytes.c_str(), nullptr, 10);
    // A text beyond 32 bits saturates, e.g. "3000000000" gives INT32_MAX, which OnPortChange then
    // refuses as above 65535; an empty or non-numeric text gives 0.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

// --- Loading ----------------------------------------------------------------

void CSenderParameters::WriteDestination(int row, const QString& text) {
    // The flag is raised only around setText, so the edit can tell this write from typing;
    // clearing it afterwards lets the next keystroke complete as usual.
    CACEdit* edit = rows_[row].destination;
    edit->m_bSkipAutoCompleteOnce = 1;
    edit->setText(text);
    edit->m_bSkipAutoCompleteOnce = 0;
}

// A false mark does nothing, and an out-of-range row is ignored.
void CSenderParameters::MarkNoSuggestion(int row, bool mark) {
    // The page's own writes never open the list; a mark also closes an open one.
    if (row >= 0 && row < kRows && mark) rows_[row].destination->ShowDropDown(false);
}

// Re-enumerates the row's interfaces without a shared table, then force-judges the row; a row left
// on "Undefined" keeps its system choice and is neither enumerated nor judged here.
void CSenderParameters::RefreshCnxInterface(int row) {
    if (row < 0 || row >= kRows) return;
    CnxParameters& rec = RowRecord(row);
    if (nv::FieldText(rec.Interface) == "Undefined") return;
    EnumerateInterfaces(rec, g_SenderInterfaces[row], nullptr);
    ValidateRow(row, true);
    if (stats_) stats_->RefreshCnx(row);
}

void CSenderParameters::SetPortText(int row, const QString& text) {
    // A loaded text wider than the typing limit is shown whole: a cut text
    // would be stored back as another port.
    CMyEdit* port = rows_[row].port;
    // E.g. a loaded "123456" raises the limit to 6, while "80" keeps it at 5.
    port->setMaxLength(std::max<int>(kPortLimit, static_cast<int>(text.size())));
    port->setText(text);
    port->setCursorPosition(0);  // a text wider than the field shows its start
}

// Copies each row's record into its controls, judges each row unless m_bSkipRowValidation is set,
// sets the ping, type and interface states, then applies the stored mode and clears the skip flag,
// which therefore lasts one load.
void CSenderParameters::LoadFromContext() {
    // Created on the first row that names an interface and shared by the following rows; never
    // created when every row is "Undefined".
    std::unique_ptr<InterfaceTable> scratch;
    for (int i = 0; i < kRows; ++i) {
        CnxParameters& rec = RowRecord(i);
        Row& row = rows_[i];
        WriteDestination(i, nv::FromCp1252Field(rec.Address, sizeof rec.Address));
        row.destination->ShowDropDown(false);
        SetPortText(i, QString::number(rec.Port));
        // The list offers no SCTP: an SCTP row names its protocol all the
        // same, as the item after ICMP (its index is its protocol).
        row.protocol->ShowUnlistedChoice(rec.Protocol == nv::kProtocolSctp ? QStringLiteral("SCTP") : QString());
        // An SCTP row leaves the list's index as it is; a protocol outside the list's items
        // selects nothing (-1).
        if (rec.Protocol != nv::kProtocolSctp)
            row.protocol->setCurrentIndex(rec.Protocol >= 0 && rec.Protocol < row.protocol->count() ? rec.Protocol : -1);
        const QString file = nv::FromCp1252Field(rec.DataFileName, sizeof rec.DataFileName);
        row.file->setMaxLength(std::max<int>(kFileLimit, static_cast<int>(file.size())));
        row.file->setText(file);
        if (!m_bSkipRowValidation) {
            // An empty interface is stored as "Undefined", so the row skips enumeration and
            // ValidateRow describes the system's choice instead.
            if (rec.Interface[0] == '\0') nv::CopyToField(rec.Interface, "Undefined");
            if (nv::FieldText(rec.Interface) != "Undefined") {
                if (!scratch) scratch = std::make_unique<InterfaceTable>();
                EnumerateInterfaces(rec, g_SenderInterfaces[i], scratch.get());
            }
            // Without this mark ValidateRow(i, false) would return at once and the loaded address
            // would stay unjudged.
            row.destination->m_bRevalidate = 1;
            ValidateRow(i, false);
        }
        OnFileNameKillFocus(i);
        // Only 0 or 1 selects an item, and only 0 counts the row as on; e.g. 2 selects nothing and
        // the row is off.
        row.onOff->setCurrentIndex(rec.SenderOff == 0 || rec.SenderOff == 1 ? rec.SenderOff : -1);
        // Kept as an atomic copy so it can be read from a thread other than the GUI thread.
        rowOn_[i].store(rec.SenderOff == 0, std::memory_order_relaxed);
        if (rec.Protocol == nv::kProtocolIcmp) {
            SetPingRow(i, true);
        } else {
            // A running row keeps its controls as they are; an ICMP row is turned into a ping row
            // either way.
            if (!Running(i)) SetPingRow(i, false);
            RowUpdateHook(i);
            ShowGeneratorType(i);
        }
        if (rec.Protocol == nv::kProtocolSctp) {
            row.interface->setEnabled(false);
        } else if (!Running(i)) {
            row.interface->setEnabled(true);
        }
    }
    // Only 1 is the unitary mode; any other stored value selects the automatic mode, which writes
    // 0 back into g_Context.
    if (g_Context.UnitaryMode == 1) {
        OnUnitaryMode();
    } else {
        OnAutomaticMode();
    }
    m_bSkipRowValidation = 0;
}

// --- Judging a row ----------------------------------------------------------

void CSenderParameters::SetAddressInvalid(int row, bool invalid) {
    m_RowData[row].m_bAddressInvalid = invalid ? 1 : 0;
    if (readiness_) readiness_->SetSenderAddressInvalid(row, invalid);
}

void CSenderParameters::ShowAddressColour(int row) {
    const nv::ACEditRowData& d = m_RowData[row];
    CACEdit* edit = rows_[row].destination;
    // -1 means no override, so the edit keeps its normal colour unless both the invalid and the
    // display marks are set.
    edit->m_crTextOverride = (d.m_bAddressInvalid && d.m_bInvalidDisplay) ? static_cast<std::int64_t>(kRed) : -1;
    edit->update();
}

// The destination's lookup for a judgement: the last one found again for the
// same text, port and version, else a new one, away from the GUI thread for a
// name (a late name server leaves the windows alive meanwhile).
const CSenderParameters::LastLookup& CSenderParameters::LookUpDestination(int row, const std::string& text,
                                                                          const std::string& port,
                                                                          int version) {
    // E.g. text "host", port "80" and version 1 give "host\n80\n1"; a change to any of the three
    // forces a new lookup, and only a lookup that found an address is reused, so a failing name is
    // looked up again on each judgement.
    const std::string key = text + '\n' + port + '\n' + std::to_string(version);
    LastLookup& last = lookups_[static_cast<std::size_t>(row)];
    if (last.found && last.key == key) return last;
    LastLookup fresh;
    fresh.key = key;
    // Zero-filled so the description's resolution part is empty when ResolveAddress writes
    // nothing.
    char resolution[kAddressDescriptionSize] = {};
    auto lookUp = [&] {
        fresh.found = ResolveAddress(text.c_str(), static_cast<unsigned>(std::atoi(port.c_str())), 1,
                                     &fresh.address, resolution, version, &fresh.failure);
    };
    // A literal address resolves on the calling thread; a name goes through RunAwayFromGui, and
    // the lambda captures by reference so its results land in fresh.
    if (nv::IsAddressLiteral(text))
        lookUp();
    else
        nv::RunAwayFromGui(lookUp);
    fresh.resolution = std::string(nv::FieldText(resolution));
    last = std::move(fresh);
    // The reference points into lookups_ and stays valid until the row's next lookup replaces it.
    return last;
}

// Step 4 of the judgement: the destination's part of the description, the
// row's address, flags and marks.
std::string CSenderParameters::DescribeDestination(int row, int version, std::string* separator) {
    CnxParameters& rec = RowRecord(row);
    nv::ACEditRowData& d = m_RowData[row];
    CACEdit* edit = rows_[row].destination;
    const std::string text = nv::ToCp1252(edit->text());
    std::string out;
    *separator = "\nSelected Interface: ";
    // An empty text becomes NO_ADDRESS and clears IsIPv6; only that case reports "Automatically"
    // for an unknown version, a typed NO_ADDRESS reports "Unknown".
    if (text.empty() || text == kNoAddress) {
        if (text.empty()) {
            WriteDestination(row, kNoAddress);
            rec.IsIPv6 = 0;
        }
        nv::CopyToField(rec.Address, kNoAddress);
        out = std::string("IP Address or Host Name: NO_ADDRESS\nIP Address after resolution: Unspecified\nIP Version: ") +
              VersionWord(version, text.empty() ? "Automatically" : "Unknown");
        SetAddressInvalid(row, true);
        d.m_bInvalidDisplay = 0;
        // A row 0 without any address still counts as valid for m_bFirstRowAddressValid; only a
        // failed lookup clears it.
        if (row == 0) m_bFirstRowAddressValid = 1;
        return out;
    }
    *separator = " \nSelected Interface: ";
    const std::string port = nv::ToCp1252(rows_[row].port->text());
    const LastLookup& lookup = LookUpDestination(row, text, port, version);
    if (lookup.found) {
        const ResolvedAddress& resolved = lookup.address;
        nv::CopyToField(rec.Address, text);
        WriteDestination(row, nv::FromCp1252(text));
        out = "IP Address or Host Name: " + text + "\n" + lookup.resolution;
        if (resolved.family == AF_INET6) {
            const auto* a6 = reinterpret_cast<const sockaddr_in6*>(&resolved.addr);
            // An IPv6 address is multicast when its first byte is 0xFF; IPv6 has no broadcast, so
            // the flag is always cleared.
            rec.IsMulticast = a6->sin6_addr.s6_addr[0] == 0xFF ? 1 : 0;
            rec.IsIPv6 = 1;
            rec.IsBroadcast = 0;
        } else {
            const auto* a4 = reinterpret_cast<const sockaddr_in*>(&resolved.addr);
            const uint32_t a = ntohl(a4->sin_addr.s_addr);
            rec.IsMulticast = (a & 0xF0000000u) == 0xE0000000u ? 1 : 0;
            rec.IsBroadcast = (a & 0xFFu) == 0xFFu ? 1 : 0;
            rec.IsIPv6 = 0;
        }
        SetAddressInvalid(row, false);
        if (row == 0) m_bFirstRowAddressValid = 1;
        return out;
    }
    // The unresolved text is still stored, and the row is marked both invalid and shown red.
    nv::CopyToField(rec.Address, text);
    out = std::string("IP Address or Host Name: Invalid IP Address or Host Name\nIP Address after resolution: "
                      "Undefined\nIP Version: ") +
          VersionWord(version, "Unknown");
    SetAddressInvalid(row, true);
    d.m_bInvalidDisplay = 1;
    if (row == 0) m_bFirstRowAddressValid = 0;
    return out;
}

// Empty for a valid or out-of-range row; otherwise the failure of the last lookup, but only when
// that lookup was for the current text and found nothing, with a period added, e.g. "Invalid IP
// Address or Host Name.".
std::string CSenderParameters::AddressRefusal(int row) const {
    if (row < 0 || row >= kRows || !IsAddressInvalid(row)) return {};
    const std::string text = nv::ToCp1252(rows_[row].destination->text());
    if (text.empty() || text == kNoAddress) return "No destination address.";
    const LastLookup& last = lookups_[static_cast<std::size_t>(row)];
    if (last.found || last.key.rfind(text + '\n', 0) != 0) return {};
    return (last.failure.empty() ? std::string("Invalid IP Address or Host Name") : last.failure) + ".";
}

void CSenderParameters::ValidateRow(int row, bool force) {
    if (row < 0 || row >= kRows) return;
    CACEdit* edit = rows_[row].destination;
    // Without force only a row marked for revalidation is judged; a forced call judges it
    // regardless.
    if (!edit->m_bRevalidate && !force) return;
    SetWaitCursor(true);
    CnxParameters& rec = RowRecord(row);
    // Cleared first; DescribeDestination writes it back in each of its three cases.
    rec.Address[0] = '\0';
    edit->ShowDropDown(false);
    // An SCTP row is judged as version 0, whatever its IpVersion holds.
    const int version = rec.Protocol == nv::kProtocolSctp ? 0 : rec.IpVersion;
    // E.g. row 0 starts the description with "Connection #01".
    std::string d = QString::asprintf("Connection #%2.2d\n", row + 1).toStdString();
    std::string separator;
    d += DescribeDestination(row, version, &separator);
    const std::string_view iface = nv::FieldText(rec.Interface);
    // An "Undefined" interface is described with the system's choice text.
    d += separator + (iface == "Undefined" ? SystemChoiceText() : std::string(iface));
    // The description field keeps 499 bytes and its terminator.
    nv::CopyToField(m_RowData[row].m_szDescription, d);
    const QString description = nv::FromCp1252(RowDescription(row));
    // The interface tip prefix is shown only while the row's runtime state is 0.
    const QString tip = g_RuntimeStatistics.Cnx[row].State.load(std::memory_order_relaxed) == 0
                            ? QString::asprintf(LoadStringText(IDS_INTERFACE_TIP), row + 1) + description
                            : description;
    edit->m_bRevalidate = 0;
    StoreHistory(row);
    edit->ShowDropDown(false);
    SetToolText(row + 1, tip);
    ShowAddressColour(row);
    if (stats_) stats_->RefreshCnx(row);
    // Re-applied so the start controls reflect the readiness this judgement may have changed.
    ApplyMode(g_Context.UnitaryMode != 0);
    SetWaitCursor(false);
    // A forced judgement whose destination is not shown red moves the focus to the Start All
    // control, found by its object name.
    if (force && !m_RowData[row].m_bInvalidDisplay) {
        if (QWidget* main = nv::controls::MainWindow()) {
            if (QWidget* start = main->findChild<QWidget*>("IDC_START_ALL")) start->setFocus();
        }
    }
}

void CSenderParameters::StoreHistory(int row) {
    if (!nv::controls::AutoCompleteEnabled()) return;
    CACEdit::StoreHistoryEntry(m_AddressHistory, rows_[row].destination->text());
}

void CSenderParameters::ProposeIfIPv6(int row, bool markWasSet) {
    CnxParameters& rec = RowRecord(row);
    // Proposes an IPv6 packet size only when the row was actually re-judged, resolved to IPv6 and
    // is valid.
    if (markWasSet && rec.IsIPv6 && !m_RowData[row].m_bAddressInvalid) ProposeIPv6PacketSize(rec, true, row);
}

void CSenderParameters::OnDestinationKillFocus(int row) {
    // Read before ValidateRow clears the mark, so the proposal follows only a real re-judgement.
    const bool mark = rows_[row].destination->m_bRevalidate != 0;
    ValidateRow(row, false);
    ProposeIfIPv6(row, mark);
}

void CSenderParameters::OnDestinationEnter(int row) {
    ValidateRow(row, true);
    // Enter always re-judges and may propose the IPv6 size, even when the text did not change.
    ProposeIfIPv6(row, true);
}

// --- Port, protocol, generator ------------------------------------------------

void CSenderParameters::OnPortChange(int row) {
    Row& r = rows_[row];
    CnxParameters& rec = RowRecord(row);
    const QString text = r.port->text();
    if (stats_) stats_->InvalidateAddressList();
    const int32_t p = DecimalValue(text);
    // A refused separator holds the row back: its digits alone are not the port.
    rec.PortInvalid = (!text.isEmpty() && p >= 1 && p <= 65535 && !r.port->SeparatorRefused()) ? 0 : 1;
    rec.Port = p;
    r.port->OnKillFocus(QApplication::focusWidget());
    if (rec.Protocol == nv::kProtocolIcmp) {
        SetPingRow(row, true);
    } else if (!Running(row)) {
        SetPingRow(row, false);
    }
    if (rec.Protocol == nv::kProtocolSctp) {
        r.interface->setEnabled(false);
    } else if (!Running(row)) {
        r.interface->setEnabled(true);
    }
    if (stats_) stats_->RefreshCnx(row);
}

void CSenderParameters::OnProtocolChange(int row) {
    rows_[row].protocol->ShowUnlistedChoice(QString());  // a protocol of the list chosen
    // The list index is the protocol value; the port handler then re-derives the ping and
    // interface states for the new protocol.
    RowRecord(row).Protocol = rows_[row].protocol->currentIndex();
    OnPortChange(row);
    if (stats_) stats_->RefreshCnx(row);
}

void CSenderParameters::ShowGeneratorType(int row) {
    const CnxParameters& rec = RowRecord(row);
    // ICMP always shows "Ping"; a GeneratorType outside 0..2 leaves the text empty.
    static const char* const kTypes[3] = {"Law", "Generator", "File"};
    QString text;
    if (rec.Protocol == nv::kProtocolIcmp) {
        text = "Ping";
    } else if (rec.Generator.GeneratorType >= 0 && rec.Generator.GeneratorType < 3) {
        text = kTypes[rec.Generator.GeneratorType];
    }
    rows_[row].type->setText(text);
}

void CSenderParameters::SetPingRow(int row, bool ping) {
    Row& r = rows_[row];
    r.port->EnableWindow(!ping);
    // automatic_ is shared by all rows, so any row turned into a ping row greys it, and a later
    // non-ping row enables it again.
    automatic_->setEnabled(!ping);
    r.file->EnableWindow(!ping);
    r.browse->setEnabled(!ping);
    if (ping) {
        r.type->setText("Ping");
    } else {
        ShowGeneratorType(row);
    }
    if (RowRecord(row).Protocol == nv::kProtocolSctp) {
        // An SCTP row never has a data file, whatever ping says.
        r.file->EnableWindow(false);
        r.browse->setEnabled(false);
    }
}

// --- Enabling -----------------------------------------------------------------

void CSenderParameters::SetAutoComplete(bool enabled) {
    // The control-wide switch and the application data are kept in step.
    nv::controls::SetAutoCompleteEnabled(enabled);
    if (CNetvolleyAppData* app = TheAppData()) app->m_bAutoCompleteEnabled = enabled ? 1 : 0;
}

void CSenderParameters::EnableRow(int row, bool enable) {
    if (row < 0 || row >= kRows) return;
    // May be called from any thread; an out-of-range row is dropped before the work is handed to
    // the page's owning thread.
    nv::controls::RunOnOwnerThread(this, [this, row, enable] { EnableRowOnGui(row, enable); });
}

void CSenderParameters::EnableRowOnGui(int row, bool enable) {
    // Autocomplete is off while the row's controls change and is restored from g_Context at the
    // end.
    SetAutoComplete(false);
    Row& r = rows_[row];
    const bool sctp = RowRecord(row).Protocol == nv::kProtocolSctp;
    r.browse->setEnabled(enable);
    r.destination->setEnabled(enable);
    r.protocol->setEnabled(enable);
    r.port->EnableWindow(enable);
    r.file->EnableWindow(enable);
    // The interface of an SCTP row stays disabled even when the row is enabled.
    r.interface->setEnabled(!sctp && enable);
    if (enable) {
        if (RowRecord(row).Protocol == nv::kProtocolIcmp) SetPingRow(row, true);
        if (sctp) {
            r.browse->setEnabled(false);
            r.file->EnableWindow(false);
        }
    }
    // The unitary mode greys the on/off choice and follows enable for parameters and type; the
    // automatic mode does the reverse.
    if (g_Context.UnitaryMode == 1) {
        r.onOff->setEnabled(false);
        r.parameters->setEnabled(enable);
        r.type->EnableWindow(enable);
    } else {
        r.onOff->setEnabled(enable);
        r.parameters->setEnabled(false);
        r.type->EnableWindow(false);
    }
    // The flag stops a nested call, made while the header tips are being set, from setting them
    // again.
    if (!inHeaderTips_) {
        inHeaderTips_ = true;
        // The header tips are on only when the row is enabled, no sender connection has started
        // and the starter is not running.
        SetHeaderTips(enable && !IsAnySenderCnxStarted() && g_CnxThreadRunning == 0);
        inHeaderTips_ = false;
    }
    SetAutoComplete(g_Context.AutoCompleteEnabled != 0);
}

// Unlike EnableRowOnGui, it makes no SCTP or ICMP adjustment and leaves the interface control
// alone.
void CSenderParameters::EnableRowControls(int row, bool enable) {
    Row& r = rows_[row];
    r.label->setEnabled(enable);
    r.destination->setEnabled(enable);
    r.port->EnableWindow(enable);
    r.protocol->setEnabled(enable);
    r.file->EnableWindow(enable);
    r.browse->setEnabled(enable);
    r.parameters->setEnabled(enable);
    r.onOff->setEnabled(g_Context.UnitaryMode == 0 && enable);
}

// --- Mode ---------------------------------------------------------------------

void CSenderParameters::ApplyMode(bool unitary) {
    // While the starter runs, the on/off choices and the automatic parameters keep their current
    // state.
    const bool starter = g_CnxThreadRunning != 0;
    for (int i = 0; i < kRows; ++i) {
        const CnxRuntime& rt = g_RuntimeStatistics.Cnx[i];
        // A running or SCTP-started row keeps its controls untouched.
        if (rt.Running.load(std::memory_order_relaxed) || rt.SctpStarted.load(std::memory_order_relaxed)) continue;
        rows_[i].parameters->setEnabled(unitary);
        rows_[i].type->EnableWindow(unitary);
        if (!starter) rows_[i].onOff->setEnabled(!unitary);
    }
    if (!starter) autoParameters_->setEnabled(!unitary);
    if (!stats_) return;
    for (int i = 0; i < kRows; ++i) {
        const bool ready = IsSenderCnxReady(i);
        stats_->ShowRowMode(i, unitary, ready);
    }
    // Only enables Start All, when at least one row is ready, the starter is not running and
    // nothing has started; it never greys it.
    if (CountSenderCnxReady() > 0 && !starter && !IsAnySenderCnxStarted()) stats_->EnableStartAll();
}

// The focus stays where it is (on the round button pressed by key or
// click): the column heading it once went to is a label that cannot show it.
void CSenderParameters::OnUnitaryMode() {
    automatic_->setChecked(false);
    unitary_->setChecked(true);
    unitary_->update();
    automatic_->update();
    // Stored before ApplyMode and the refresh, which read the mode back from g_Context.
    g_Context.UnitaryMode = 1;
    ApplyMode(true);
    if (stats_) stats_->RefreshAllCnx(true);
    brace_->update();
}

void CSenderParameters::OnAutomaticMode() {
    unitary_->setChecked(false);
    automatic_->setChecked(true);
    unitary_->update();
    automatic_->update();
    // Written before ApplyMode, as in OnUnitaryMode; the statistics refresh comes last, after the
    // brace repaint.
    g_Context.UnitaryMode = 0;
    ApplyMode(false);
    brace_->update();
    if (stats_) stats_->RefreshAllCnx(true);
}
