/*
 * Builds and fills the read-only receiver page of scenario mode. The constructor lays out the
 * group frames, column headers, stripe lists, statistics list and 16 rows of four fields through
 * the base page's construction steps. It then calls InitPage, which needs the busy bar, the list
 * and the stripe lists that BuildControls has just created. FillDialog reads each row's port,
 * address and protocol from g_Context, and its mode text and description through Source().
 * UpdateRowState enables or disables all rows together from one Receiving() answer.
 */
#include "generator/pages/scenario/auto_receiver_stats.h"

#include <QLabel>

#include "generator/config/context_record.h"
#include "generator/controls/ac_edit.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/pages/scenario/auto_pages_source.h"
#include "generator/resources/resource_ids.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/qtext.h"

namespace {

// Columns of the rows, in pixels from the left of the separator list 1979,
// whose lines stand at 49 and 273. The port column stays inside the frame
// of "Listening To ...", one pixel clear of its line.
constexpr int kPortW = 42;
constexpr int kAddressX = 51, kAddressW = 220;
constexpr int kProtocolX = 275, kProtocolW = 48;
// The port field covers pixels 1 to 42, the address field 51 to 270 and the protocol field 275 to
// 322, so each field sits between the separator lines at 49 and 273 and inside this 325-pixel
// width.
constexpr int kSeparatorListW = 325;
constexpr int kModeListW = 84;

// The number is padded to two digits with zeros, so FieldName("IDC_AR_PORT_", 3) gives
// "IDC_AR_PORT_03".
QString FieldName(const char* prefix, int n) { return QStringLiteral("%1%2").arg(prefix).arg(n, 2, 10, QChar('0')); }

// The receiver rows know TCP, UDP and SCTP.
QString ProtocolName(int32_t protocol) {
    switch (protocol) {
        case nv::kProtocolTcp: return QStringLiteral("TCP");
        case nv::kProtocolUdp: return QStringLiteral("UDP");
        case nv::kProtocolSctp: return QStringLiteral("SCTP");
        // Any other protocol value leaves the field empty.
        default: return QString();
    }
}

}  // namespace

CAutoReceiverStats::CAutoReceiverStats(QWidget* parent)
    : AutoStatsPage(IDD_AUTO_RECEIVER_STATS, "IDD_AUTO_RECEIVER_STATS", parent) {
    BuildControls();
    InitPage(TIMER_AUTO_RECEIVER_BUSY);
}

void CAutoReceiverStats::BuildControls() {
    const nv::DialogUnits& du = Du();
    // With kRowsX = 100, fromGroupX is 148, modeGroupX is 431 and statsGroupX is 529. The 92-pixel
    // mode frame therefore ends 6 pixels before the statistics frame.
    const int listX = kRowsX;
    const int fromGroupX = listX + kAddressX - 3;
    const int modeGroupX = listX + kSeparatorListW + 6;
    const int statsGroupX = modeGroupX + kModeListW + 14;
    // The frames run from 12 dialog units down to 2 pixels above the page's bottom edge.
    const int groupY = du.Y(12), groupH = height() - groupY - 2;
    AddGroup(IDC_AR_LISTEN_GROUP, "IDC_AR_LISTEN_GROUP", QStringLiteral("Listening To ..."),
             QRect(2, groupY, fromGroupX - 2 - 2, groupH));
    AddGroup(IDC_AR_FROM_GROUP, "IDC_AR_FROM_GROUP", QStringLiteral("Coming From ..."),
             QRect(fromGroupX, groupY, modeGroupX - 4 - fromGroupX, groupH));
    AddGroup(IDC_AR_MODE_GROUP, "IDC_AR_MODE_GROUP", QStringLiteral("Working Mode"),
             QRect(modeGroupX, groupY, kModeListW + 8, groupH));
    AddGroup(IDC_AR_STATS_GROUP, "IDC_AR_STATS_GROUP", QStringLiteral("Statistics (based on application data)"),
             QRect(statsGroupX, groupY, width() - statsGroupX - 4, groupH));
    AddNotice(IDC_AR_NOTICE, IDC_AR_BUSY_BAR);

    const int headerY = du.Y(26), headerH = du.Y(10);
    AddLabel(IDC_AR_PORT_HEADER, "IDC_AR_PORT_HEADER", QStringLiteral("Port"), QRect(listX + 2, headerY, kPortW - 1, headerH),
             0x800000);
    AddLabel(IDC_AR_ADDRESS_HEADER, "IDC_AR_ADDRESS_HEADER", QStringLiteral("Remote IP Address or Host Name"),
             QRect(listX + kAddressX, headerY, kAddressW, headerH), 0x800000);
    AddLabel(IDC_AR_PROTOCOL_HEADER, "IDC_AR_PROTOCOL_HEADER", QStringLiteral("Protocol"),
             QRect(listX + kProtocolX, headerY, kProtocolW, headerH), 0x800000);
    AddLabel(IDC_AR_MODE_HEADER, "IDC_AR_MODE_HEADER", QStringLiteral("Mode"),
             QRect(modeGroupX + 6, headerY, kModeListW - 2, headerH), 0x800000);

    // A height of 0 does no harm here, because AddStripes replaces the y and height with listTop_
    // and the 16 row bands.
    AddStripes(IDC_AR_LABEL_STRIPES, "IDC_AR_LABEL_STRIPES", QRect(kLabelX - 1, 0, kLabelW + 3, 0));
    CMyListCtrl2* separators = AddStripes(IDC_AR_SEPARATOR_LIST, "IDC_AR_SEPARATOR_LIST",
                                          QRect(listX, 0, kSeparatorListW, 0));
    // These flags make this list draw the column separators rather than plain stripes, at the
    // pixel positions used by the constants above.
    separators->m_bSeparatorMode = true;
    separators->m_bLinesAt49And273 = true;
    AddStripes(IDC_AR_MODE_STRIPES, "IDC_AR_MODE_STRIPES", QRect(modeGroupX + 4, 0, kModeListW, 0));
    // Passing false selects the five receiver statistic columns.
    AddStatsList(false, IDC_AR_STATS_LIST, IDC_AR_HEADING_FIRST, "IDC_AR_HEADING_",
                 QRect(statsGroupX + 4, 0, width() - statsGroupX - 13, 0));

    AddRowLabels(IDC_AR_LABEL_FIRST, "IDC_AR_LABEL_");
    for (int r = 0; r < kRows; ++r) {
        const int n = r + 1;
        // Receiver field ids are built from a per-row base plus a per-column offset, not as
        // consecutive runs.
        const int base = AutoReceiverRowBase(n);
        Row& row = rows_[static_cast<std::size_t>(r)];
        row.port = AddField(base + IDC_AR_PORT_OFFSET, FieldName("IDC_AR_PORT_", n), Band(r, listX + 1, kPortW));
        row.address = AddField(base + IDC_AR_ADDRESS_OFFSET, FieldName("IDC_AR_ADDRESS_", n),
                               Band(r, listX + kAddressX, kAddressW));
        row.protocol = AddField(base + IDC_AR_PROTOCOL_OFFSET, FieldName("IDC_AR_PROTOCOL_", n),
                                Band(r, listX + kProtocolX, kProtocolW));
        row.mode = AddField(base + IDC_AR_MODE_OFFSET, FieldName("IDC_AR_MODE_", n),
                            Band(r, modeGroupX + 5, kModeListW - 2));
        NameRowFields({{row.port, "Port"},
                       {row.address, "Remote IP Address or Host Name"},
                       {row.protocol, "Protocol"},
                       {row.mode, "Mode"}},
                      r);
    }
}

// Port, address and protocol always come from g_Context. Only the mode text and the tooltip go
// through Source(), so setting a source changes just those two.
void CAutoReceiverStats::FillDialog() {
    for (int i = 0; i < kRows; ++i) {
        const CnxParameters& cnx = g_Context.ReceiverCnx[i];
        Row& row = rows_[static_cast<std::size_t>(i)];
        ShowText(row.address, nv::FromCp1252(nv::FieldText(cnx.Address)));
        ShowText(row.port, QString::number(cnx.Port));
        ShowText(row.mode, Source().ReceiverWorkingModeText(i));
        ShowText(row.protocol, ProtocolName(cnx.Protocol));
        const nv::ACEditRowData* data = Source().ReceiverRowData(i);
        // A row without data gets an empty tooltip, which clears any earlier description.
        SetRowTip(i, data ? data->m_szDescription : nullptr);
    }
    // The columns are refreshed once, after all 16 rows.
    StatsList()->UpdateColumns();
}

// Every call redraws the list and sets all 64 fields from a single Receiving() reading, whatever
// index is passed.
void CAutoReceiverStats::UpdateRowState(int /*i*/) {
    StatsList()->update();
    const bool enable = !Source().Receiving();
    for (Row& row : rows_)
        for (CMyEdit* field : {row.address, row.port, row.protocol, row.mode}) field->EnableWindow(enable);
}

void CAutoReceiverStats::UpdateAllRowStates() {
    // UpdateRowState ignores its index, so this loop gives the same result as a single call.
    for (int i = 0; i < kRows; ++i) UpdateRowState(i);
}
