/*
 * Builds and fills the read-only sender page of scenario mode, following the same construction
 * order as the receiver page: BuildControls first, then InitPage. FillDialog writes all 16 rows.
 * UpdateRow refreshes the destination and port of one row. The overridden OnTimer recolours every
 * destination on each tick, so a change in the sender page's invalid marks shows within one timer
 * step. Destination text, port text and marks come through Source(); protocol and traffic mode
 * come from g_Context.
 */
#include "generator/pages/scenario/auto_sender_stats.h"

#include <QLabel>

#include "generator/config/context_record.h"
#include "generator/controls/ac_edit.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/pages/scenario/auto_pages_source.h"
#include "generator/resources/resource_ids.h"

namespace {

// Columns of the rows, in pixels from the left of the separator list 1980,
// whose lines stand at 183 and 233.
constexpr int kDestinationW = 181;
constexpr int kPortX = 185, kPortW = 46;
constexpr int kProtocolX = 235, kProtocolW = 48;
// The destination field covers pixels 1 to 181, the port field 185 to 230 and the protocol field
// 235 to 282, each between the separator lines at 183 and 233.
constexpr int kSeparatorListW = 285;
constexpr int kModeListW = 68;

// Pads to two digits, so row 9 is named with the suffix "09".
QString FieldName(const char* prefix, int n) { return QStringLiteral("%1%2").arg(prefix).arg(n, 2, 10, QChar('0')); }

QString ProtocolName(int32_t protocol) {
    static const char* const kNames[4] = {"TCP", "UDP", "ICMP", "SCTP"};
    // The protocol value indexes the table directly. Values below 0 or above 3 give an empty
    // field.
    return protocol >= 0 && protocol < 4 ? QString::fromLatin1(kNames[protocol]) : QString();
}

QString TrafficModeName(int32_t type) {
    static const char* const kNames[3] = {"Law", "Generator", "File"};
    // GeneratorType 1 shows "Generator". A value of 3 or -1 shows nothing.
    return type >= 0 && type < 3 ? QString::fromLatin1(kNames[type]) : QString();
}

}  // namespace

CAutoSenderStats::CAutoSenderStats(QWidget* parent)
    : AutoStatsPage(IDD_AUTO_SENDER_STATS, "IDD_AUTO_SENDER_STATS", parent) {
    BuildControls();
    InitPage(TIMER_AUTO_SENDER_BUSY);
}

void CAutoSenderStats::BuildControls() {
    const nv::DialogUnits& du = Du();
    const int listX = kRowsX;
    const int modeGroupX = listX + kSeparatorListW + 6;
    // With kRowsX = 100, modeGroupX is 391 and statsGroupX is 473. The mode frame is 76 pixels
    // wide, leaving a 6-pixel gap.
    const int statsGroupX = modeGroupX + kModeListW + 14;
    const int groupY = du.Y(12), groupH = height() - groupY - 2;
    AddGroup(IDC_AS_DESTINATION_GROUP, "IDC_AS_DESTINATION_GROUP", QStringLiteral("Destination Parameters"),
             QRect(2, groupY, modeGroupX - 4 - 1, groupH));
    AddGroup(IDC_AS_MODE_GROUP, "IDC_AS_MODE_GROUP", QStringLiteral("Mode"),
             QRect(modeGroupX, groupY, kModeListW + 8, groupH));
    AddGroup(IDC_AS_STATS_GROUP, "IDC_AS_STATS_GROUP", QStringLiteral("Statistics (based on application data)"),
             QRect(statsGroupX, groupY, width() - statsGroupX - 4, groupH));
    AddNotice(IDC_AS_NOTICE, IDC_AS_BUSY_BAR);

    // Only the y and height of this rectangle are used; its x and width stay 0.
    const QRect headerRow(0, du.Y(26), 0, du.Y(10));
    AddLabel(IDC_AS_ADDRESS_HEADER, "IDC_AS_ADDRESS_HEADER", QStringLiteral("IP Address or Host Name"),
             QRect(listX + 2, headerRow.y(), kDestinationW, headerRow.height()), 0x800000);
    AddLabel(IDC_AS_PORT_HEADER, "IDC_AS_PORT_HEADER", QStringLiteral("Port"),
             QRect(listX + kPortX, headerRow.y(), kPortW, headerRow.height()), 0x800000);
    AddLabel(IDC_AS_PROTOCOL_HEADER, "IDC_AS_PROTOCOL_HEADER", QStringLiteral("Protocol"),
             QRect(listX + kProtocolX, headerRow.y(), kProtocolW, headerRow.height()), 0x800000);

    CMyListCtrl2* separators = AddStripes(IDC_AS_SEPARATOR_LIST, "IDC_AS_SEPARATOR_LIST",
                                          QRect(listX, 0, kSeparatorListW, 0));
    separators->m_bSeparatorMode = true;
    separators->m_bLinesAt183And233 = true;
    AddStripes(IDC_AS_MODE_STRIPES, "IDC_AS_MODE_STRIPES", QRect(modeGroupX + 4, 0, kModeListW, 0));
    // Passing true selects the seven sender statistic columns.
    AddStatsList(true, IDC_AS_STATS_LIST, IDC_AS_HEADING_FIRST, "IDC_AS_HEADING_",
                 QRect(statsGroupX + 4, 0, width() - statsGroupX - 12, 0));

    AddRowLabels(IDC_AS_LABEL_FIRST, "IDC_AS_LABEL_");
    for (int r = 0; r < kRows; ++r) {
        const int n = r + 1;
        Row& row = rows_[static_cast<std::size_t>(r)];
        // Sender field ids are consecutive per column, with the first-row id plus the row index.
        // Mode ids come from AutoSenderModeId.
        row.destination = AddField(IDC_AS_DESTINATION_FIRST + r, FieldName("IDC_AS_DESTINATION_", n),
                                   Band(r, listX + 1, kDestinationW));
        row.port = AddField(IDC_AS_PORT_FIRST + r, FieldName("IDC_AS_PORT_", n), Band(r, listX + kPortX, kPortW));
        row.protocol = AddField(IDC_AS_PROTOCOL_FIRST + r, FieldName("IDC_AS_PROTOCOL_", n),
                                Band(r, listX + kProtocolX, kProtocolW));
        row.mode = AddField(AutoSenderModeId(n), FieldName("IDC_AS_MODE_", n), Band(r, modeGroupX + 5, kModeListW - 2));
        NameRowFields({{row.destination, "IP Address or Host Name"},
                       {row.port, "Port"},
                       {row.protocol, "Protocol"},
                       {row.mode, "Mode"}},
                      r);
    }
}

void CAutoSenderStats::FillDialog() {
    for (int i = 0; i < kRows; ++i) {
        const CnxParameters& cnx = g_Context.SenderCnx[i];
        Row& row = rows_[static_cast<std::size_t>(i)];
        ShowText(row.destination, Source().SenderDestinationText(i));
        // An ICMP row shows "N/A" instead of a port. This fill reads the port from g_Context,
        // while UpdateRow takes it from Source().SenderPortText.
        ShowText(row.port, cnx.Protocol == nv::kProtocolIcmp ? QStringLiteral("N/A") : QString::number(cnx.Port));
        ShowText(row.protocol, ProtocolName(cnx.Protocol));
        ShowText(row.mode, TrafficModeName(cnx.Generator.GeneratorType));
        // The colour follows the marks as they are now, so it is set again on every fill.
        ColourDestination(i);
        const nv::ACEditRowData* data = Source().SenderRowData(i);
        SetRowTip(i, data ? data->m_szDescription : nullptr);
    }
    StatsList()->UpdateColumns();
}

void CAutoSenderStats::UpdateRow(int i) {
    // An index below 0 or at 16 or above does nothing.
    if (i < 0 || i >= kRows) return;
    ShowText(rows_[static_cast<std::size_t>(i)].destination, Source().SenderDestinationText(i));
    ShowPort(i);
    ColourDestination(i);
    StatsList()->update();
}

void CAutoSenderStats::ShowPort(int i) {
    // The ICMP test always reads g_Context, even when a source is set.
    const bool icmp = g_Context.SenderCnx[i].Protocol == nv::kProtocolIcmp;
    ShowText(rows_[static_cast<std::size_t>(i)].port, icmp ? QStringLiteral("N/A") : Source().SenderPortText(i));
}

void CAutoSenderStats::OnTimer() {
    // The base step advances the busy bar before the destinations are recoloured.
    AutoStatsPage::OnTimer();
    for (int i = 0; i < kRows; ++i) ColourDestination(i);
}

// The default source returns no row data, so without a source no destination is ever red.
bool CAutoSenderStats::DestinationMarkedInvalid(int i) const {
    const nv::ACEditRowData* data = Source().SenderRowData(i);
    if (!data || !data->m_bAddressInvalid) return false;
    // A marked row is red unless its text is exactly "NO_ADDRESS". In that case it is red only
    // when m_bInvalidDisplay is set; for example, a marked "NO_ADDRESS" row without the display
    // mark stays navy.
    return Source().SenderDestinationText(i) != QLatin1String("NO_ADDRESS") || data->m_bInvalidDisplay;
}

bool CAutoSenderStats::DestinationShownInvalid(int i) const {
    // This reads the flag last stored by ColourDestination; it does not ask the marks again.
    return rows_[static_cast<std::size_t>(i)].destination->m_bShownInvalid != 0;
}

// The field draws red while its invalid display is on.
void CAutoSenderStats::ColourDestination(int i) {
    CMyEdit* field = rows_[static_cast<std::size_t>(i)].destination;
    const uint8_t red = DestinationMarkedInvalid(i) ? 1 : 0;
    // The timer calls this for 16 rows on every tick, so returning early when the flag is
    // unchanged avoids repainting fields that did not change.
    if (field->m_bShownInvalid == red) return;
    field->m_bShownInvalid = red;
    field->update();
}
