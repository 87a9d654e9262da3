/*
 * Draws fixed-height rows of live connection figures: CMyListCtrl shows the sender or receiver
 * statistics, and CMyListCtrl2 shows the sender addresses and ports, or only vertical lines. Each
 * paint walks every row band, fills the stripe and draws cells or a whole-row text. It records
 * what was shown per row in shown_, announces any change and keeps drawn_ or drawnAddress_ for
 * cut-text tooltips. The Readable* methods give a reader the same rows, cells and headings. Column
 * headings, the column chooser and the address-row data source are held in file-wide globals
 * shared by every instance, so they must be registered or set before a paint or an edit relies on
 * them.
 */
#include "generator/controls/my_list_ctrl.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <cstdio>
#include <string>
#include <utility>

#include "common/shared/column_names.h"
#include "generator/config/context_record.h"
#include "generator/controls/ac_edit.h"
#include "generator/controls/stat_list_rows.h"
#include "generator/controls/syscolor.h"
#include "generator/pages/checks/readiness.h"
#include "generator/resources/string_table.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/qtext.h"

namespace {

// Rates and flags are read and written with relaxed ordering; only the StatusShown handshake in
// DrawSenderCells uses sequentially consistent ordering.
constexpr auto kRelaxed = std::memory_order_relaxed;
// String table id of the text drawn across a row whose look is DisabledText.
constexpr int kStringCnxDisabled = 114;
constexpr int kWholeRowLeft = 5;
constexpr int kAddressMaxWidth = 180;
constexpr int kCellRightMargin = 3;

// Each registered set holds one label per slot. QPointer turns a deleted label into null, and the
// loops below then skip it. Sets are only ever appended.
std::vector<std::vector<QPointer<QLabel>>> g_Headings[2];  // [0] receiver, [1] sender
std::function<bool(bool)> g_ColumnChooser;
std::function<const nv::ACEditRowData*(int)> g_RowDataSource;

// Integer division: any remainder of the height below the last band belongs to no row.
int BandHeight(const QWidget* w) {
    return w->height() / nv::kListRows;
}

// Bands start 2 pixels down. If the height were 200 with 10 rows, each band would be 20 high, and
// row 3 would run from y 62 to y 81.
QRect Band(const QWidget* w, int r) {
    const int h = BandHeight(w);
    return QRect(0, h * r + 2, w->width(), h);
}

// Returns -1 for y 0 and 1, above the first band, and for the leftover strip at the bottom. With
// 20-pixel bands, y 61 gives row 2.
int RowAtY(const QWidget* w, int y) {
    for (int r = 0; r < nv::kListRows; ++r)
        if (y >= Band(w, r).top() && y <= Band(w, r).bottom()) return r;
    return -1;
}

// The whole text of a row's text drawn cut, while the pointer rests in
// `where`; no tooltip for a text drawn whole. Plain text: it may hold a
// path or a name the user gave.
void ShowCutTextTip(QWidget* list, QHelpEvent* e, const QString& whole, const QString& drawn, const QRect& where) {
    // Nothing to show, text not cut, or pointer outside the text's area: any tip is hidden and the
    // event is ignored.
    if (whole.isEmpty() || drawn == whole || !where.contains(e->pos())) {
        QToolTip::hideText();
        e->ignore();
        return;
    }
    // Passing `where` makes Qt hide the tip once the pointer leaves that rectangle.
    QToolTip::showText(e->globalPos(), nv::PlainToolTip(whole), list, where);
}

void FillStripe(QPainter& p, const QRect& band, int r) {
    p.fillRect(band, nv::ToQColor(r % 2 == 0 ? nv::kStripeEven : nv::kStripeOdd));
}

void FillSeparator(QPainter& p, const QRect& band, int x) {
    p.fillRect(QRect(x, band.top(), 1, band.height()), nv::ToQColor(nv::kListSeparator));
}

// One text at x, as wide as it is, centred in the band on one line.
void DrawTextAt(QPainter& p, const QRect& band, int x, const QString& text, nv::COLORREF color) {
    const int t = p.fontMetrics().horizontalAdvance(text);
    p.setPen(nv::ToQColor(color));
    p.drawText(QRect(x, band.top(), t, band.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
}

// One text over the whole row, from x = 5 to the list's right edge, cut to
// that room so that its reason stays in view; the text as drawn.
QString DrawWholeRowText(QPainter& p, const QRect& band, int width, const std::string& text, nv::COLORREF color) {
    const QFontMetrics fm = p.fontMetrics();
    // The text may use the width from x = 5 to the right edge, for example 295 pixels in a
    // 300-pixel list.
    const int room = width - kWholeRowLeft;
    const QString shown = nv::FromCp1252(nv::FitRowText(
        text, [&fm](const std::string& s) { return fm.horizontalAdvance(nv::FromCp1252(s)); }, room));
    p.setPen(nv::ToQColor(color));
    p.drawText(QRect(kWholeRowLeft, band.top(), room, band.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return shown;
}

const int32_t* Columns(bool sender) {
    return sender ? g_Context.SenderColumns : g_Context.ReceiverColumns;
}
int Slots(bool sender) {
    return sender ? nv::kSenderSlots : nv::kReceiverSlots;
}

// The cells of one row, slot by slot, with the separator after each slot
// that is neither empty nor the last.
template <typename CellOf>
void DrawCells(QPainter& p, const QRect& band, int width, bool sender, nv::COLORREF color, CellOf cellOf,
               QStringList* shown = nullptr) {
    const int n = Slots(sender);
    // Slot width is integer division; with width 300 and 7 slots each slot is 42 pixels, and the 6
    // rightmost pixels belong to no slot.
    const int w = width / n;
    // Three pixels between a figure and the line after it in both lists: at
    // one pixel the last digit touches the line ("11872 p|").
    const int margin = kCellRightMargin;
    const int32_t* columns = Columns(sender);
    for (int s = 0; s < n; ++s) {
        // The slot's bound statistics column, or -1 for an empty slot.
        const int k = columns[s];
        const std::string text = cellOf(k);
        // Bound slots are recorded even when their text is empty, so the reader's cell index
        // matches the column numbering of SlotOfColumn.
        if (shown && k != -1) shown->append(nv::FromCp1252(text));
        if (!text.empty()) {
            const QString shown = nv::FromCp1252(text);
            const int t = p.fontMetrics().horizontalAdvance(shown);
            DrawTextAt(p, band, nv::CellLeft(text, s, w, t, margin), shown, color);
        }
        // An empty slot draws no line of its own, but the column after it
        // keeps its left line, so that its heading stands over it alone.
        if (s != n - 1 && (k != -1 || columns[s + 1] != -1)) FillSeparator(p, band, w * (s + 1));
    }
}

// The slot of the column-th bound slot of a side (-1 when none).
int SlotOfColumn(bool sender, int column) {
    // Columns count bound slots only: with columns {-1, 4, 7}, column 0 is slot 1 and column 1 is
    // slot 2.
    const int32_t* columns = Columns(sender);
    for (int s = 0; s < Slots(sender); ++s)
        if (columns[s] != -1 && column-- == 0) return s;
    return -1;
}

// The rows drawn now against those drawn last: each change is announced.
void KeepShown(QWidget* list, std::array<nv::ShownRow, nv::kListRows>& shown, int row, nv::ShownRow now) {
    // An unchanged row is not announced, so ordinary repaints with the same figures stay silent.
    if (now == shown[row]) return;
    const nv::ShownRow before = std::exchange(shown[row], std::move(now));
    nv::AnnounceRowChange(list, row, before, shown[row]);
}

}  // namespace

// ---------------------------------------------------------------------------
// CMyListCtrl

CMyListCtrl::CMyListCtrl(QWidget* parent) : QWidget(parent) {
    nv::InstallListReading();  // before anything asks for the list's reading
    setEnabled(false);
}

// Titles follow the slot order of bound slots only, matching the cells recorded by DrawCells. An
// index outside the name table gives an empty title.
QStringList CMyListCtrl::ReadableColumns() const {
    QStringList titles;
    const int32_t* columns = Columns(m_bSender);
    const char* const* names = m_bSender ? g_SenderColumnNames : g_ReceiverColumnNames;
    for (int s = 0; s < Slots(m_bSender); ++s) {
        const int k = columns[s];
        if (k != -1)
            titles.append(k >= 0 && k < kStatisticsColumns ? nv::OneLineName(nv::FromCp1252(names[k]))
                                                           : QString());
    }
    return titles;
}

int CMyListCtrl::ReadableRowCount() const {
    return nv::kListRows;
}

nv::ShownRow CMyListCtrl::ReadableRow(int row) const {
    // A row outside the list reads as an empty ShownRow.
    return row >= 0 && row < nv::kListRows ? shown_[row] : nv::ShownRow{};
}

QRect CMyListCtrl::ReadableRowRect(int row) const {
    return RowBand(row);
}

QRect CMyListCtrl::ReadableCellRect(int row, int column) const {
    const int s = SlotOfColumn(m_bSender, column);
    if (s < 0) return QRect();
    const QRect band = RowBand(row);
    // Same slot geometry as DrawCells, so a reader's cell rectangle matches the drawn cell.
    return QRect(SlotWidth() * s, band.top(), SlotWidth(), band.height());
}

QWidget* CMyListCtrl::ReadableHeading(int column) const {
    const int s = SlotOfColumn(m_bSender, column);
    if (s < 0) return nullptr;
    // Several pages may register headings for the same side; the set whose label shares this
    // list's parent is the one over this list.
    for (const auto& set : g_Headings[m_bSender ? 1 : 0])
        if (s < static_cast<int>(set.size()) && set[s] && set[s]->parentWidget() == parentWidget())
            return set[s];
    return nullptr;
}

QRect CMyListCtrl::RowBand(int r) const {
    return Band(this, r);
}

int CMyListCtrl::RowAt(int y) const {
    return RowAtY(this, y);
}

int CMyListCtrl::SlotWidth() const {
    return width() / Slots(m_bSender);
}

QString CMyListCtrl::DrawnRowText(int r) const {
    return r >= 0 && r < nv::kListRows ? drawn_[r] : QString();
}

bool CMyListCtrl::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    auto* help = static_cast<QHelpEvent*>(e);
    const int r = RowAt(help->pos().y());
    // Pointer in the 2-pixel gap above the first band or below the last: any tip is hidden.
    if (r < 0)
        ShowCutTextTip(this, help, {}, {}, {});
    else
        ShowCutTextTip(this, help, shown_[r].whole, drawn_[r], RowBand(r));
    // Tooltip events are always reported handled, even when ShowCutTextTip ignored the event.
    return true;
}

void CMyListCtrl::RegisterColumnHeadings(bool sender, const std::vector<QLabel*>& labels) {
    std::vector<QPointer<QLabel>> set;
    for (QLabel* l : labels) set.emplace_back(l);
    g_Headings[sender ? 1 : 0].push_back(std::move(set));
}

void CMyListCtrl::WriteColumnTitles(bool sender) {
    const int n = Slots(sender);
    const int32_t* columns = Columns(sender);
    const char* const* names = sender ? g_SenderColumnNames : g_ReceiverColumnNames;
    for (auto& set : g_Headings[sender ? 1 : 0]) {
        // Every registered set of that side is rewritten, whichever list asked.
        for (int s = 0; s < n && s < static_cast<int>(set.size()); ++s) {
            if (!set[s]) continue;
            const int k = columns[s];
            set[s]->setText(k >= 0 && k < kStatisticsColumns ? nv::FromCp1252(names[k]) : QString());
            // The accessible name uses the title on one line, since a title may break over lines
            // in the label.
            set[s]->setAccessibleName(nv::OneLineName(set[s]->text()));
        }
    }
}

void CMyListCtrl::SetColumnChooser(std::function<bool(bool sender)> chooser) {
    g_ColumnChooser = std::move(chooser);
}

void CMyListCtrl::UpdateColumns() {
    // Until this is set paintEvent draws nothing, and no row is recorded or announced.
    m_bInitialised = true;
    WriteColumnTitles(m_bSender);
    update();
}

void CMyListCtrl::EditColumns() {
    // The titles are rewritten only when the chooser reports a change; the list is repainted
    // either way.
    if (g_ColumnChooser && g_ColumnChooser(m_bSender)) WriteColumnTitles(m_bSender);
    update();
}

void CMyListCtrl::paintEvent(QPaintEvent*) {
    if (!m_bInitialised) return;
    QPainter p(this);
    p.setFont(font());
    for (int r = 0; r < nv::kListRows; ++r) {
        nv::ShownRow now;
        // drawing_ points at the local row only while DrawItem runs, so DrawWhole and DrawCells
        // fill it and nothing outside a paint does.
        drawing_ = &now;
        // Cleared first, so a row drawn as figures leaves no cut text and shows no tooltip.
        drawn_[r].clear();
        DrawItem(p, r);
        drawing_ = nullptr;
        KeepShown(this, shown_, r, std::move(now));
    }
}

void CMyListCtrl::DrawItem(QPainter& p, int row) {
    const QRect band = RowBand(row);
    FillStripe(p, band, row);
    if (m_bSender)
        DrawSenderCells(p, band, row);
    else
        DrawReceiverCells(p, band, row);
}

void CMyListCtrl::DrawWhole(QPainter& p, const QRect& band, int row, const std::string& text, nv::COLORREF color) {
    drawn_[row] = DrawWholeRowText(p, band, width(), text, color);
    // A reader reads the whole text, whatever the row had room for.
    if (drawing_) drawing_->whole = nv::FromCp1252(text);
}

void CMyListCtrl::DrawSeparators(QPainter& p, const QRect& band) {
    // All texts are empty, so the colour is unused and only the slot lines are drawn.
    DrawCells(p, band, width(), m_bSender, 0, [](int) { return std::string(); });
}

void CMyListCtrl::DrawSenderCells(QPainter& p, const QRect& band, int i) {
    CnxRuntime& rec = g_RuntimeStatistics.Cnx[i];
    const CnxParameters& row = g_Context.SenderCnx[i];
    const bool ready = IsSenderCnxReady(i);
    const int32_t state = rec.State.load(kRelaxed);
    // The windowed rates are written back into the shared record, so later readers of rec see the
    // figures this row shows.
    if (ready && rec.Running.load(kRelaxed)) {
        // The rates of a running connection, over its own windows.
        const CnxHistory& h = g_RuntimeStatistics.SenderCnxHistory[i];
        double tx = rec.TxBitRate.load(kRelaxed), txp = rec.TxPacketRate.load(kRelaxed);
        double rx = rec.RxBitRate.load(kRelaxed), rxp = rec.RxPacketRate.load(kRelaxed);
        nv::GetRateOverWindow(h.Tx, &tx, &txp, state);
        nv::GetRateOverWindow(h.Rx, &rx, &rxp, state);
        rec.TxBitRate.store(tx, kRelaxed);
        rec.TxPacketRate.store(txp, kRelaxed);
        rec.RxBitRate.store(rx, kRelaxed);
        rec.RxPacketRate.store(rxp, kRelaxed);
    }
    // Called for every sender row on each paint, after the state has been read.
    if (m_StateRead) m_StateRead(i);
    nv::SenderRowFacts facts;
    facts.ready = ready;
    facts.state = state;
    facts.statusShown = rec.StatusShown.load(kRelaxed) != 0;
    facts.wasConnected = rec.WasConnected.load(kRelaxed) != 0;
    facts.clearOnStop = g_Context.ClearOnStop != 0;
    facts.off = row.SenderOff == 1;
    facts.unitary = g_Context.UnitaryMode != 0;
    const nv::SenderRowLook look = nv::DecideSenderRow(facts);
    if (look.markConnected) {
        rec.WasConnected.store(1, kRelaxed);
        // A failure or a reset may have come since the state was read: its
        // thread sets the state before its mark, so a state read after this
        // clear finds it, and the failure's text is never lost.
        rec.StatusShown.store(0, std::memory_order_seq_cst);
        if (const int32_t now = rec.State.load(std::memory_order_seq_cst); now == CNX_FAILED || now == CNX_RESET)
            rec.StatusShown.store(1, std::memory_order_seq_cst);
    }
    if (look.markShown) rec.StatusShown.store(1, kRelaxed);
    // Readiness is withdrawn before the row is drawn and granted only after it, so a row never
    // reports ready while its content is changing.
    if (!look.startEnabled && m_RowReadiness) m_RowReadiness(i, false);

    const nv::COLORREF ink = nv::InkColor(look.ink);
    switch (look.content) {
        case nv::RowContent::Figures:
            DrawCells(
                p, band, width(), true, ink,
                [&](int k) { return nv::SenderCellText(k, row.Protocol, row.Generator.RttOption, rec); },
                drawing_ ? &drawing_->cells : nullptr);
            break;
        case nv::RowContent::StatusText:
            DrawWhole(p, band, i, rec.StatusText(), ink);
            break;
        case nv::RowContent::DisabledText:
            DrawWhole(p, band, i, LoadStringText(kStringCnxDisabled), ink);
            break;
        case nv::RowContent::BlankText:
            break;
        case nv::RowContent::SeparatorsOnly:
            DrawSeparators(p, band);
            break;
    }
    if (look.startEnabled && m_RowReadiness) m_RowReadiness(i, true);
}

void CMyListCtrl::DrawReceiverCells(QPainter& p, const QRect& band, int i) {
    const RxCnxRuntime& rec = g_RuntimeStatistics.RxCnx[i];
    const CnxParameters& row = g_Context.ReceiverCnx[i];
    nv::ReceiverRowFacts facts;
    facts.receiverStarted = IsReceiverPartReceiving();
    facts.active = rec.Active.load(kRelaxed) != 0;
    facts.receiving = rec.Receiving.load(kRelaxed) != 0;
    facts.inUse = rec.InUse.load(kRelaxed) != 0;
    facts.status = rec.Status.load(kRelaxed);
    facts.statusDetail = rec.StatusDetail.load(kRelaxed);
    facts.protocol = row.Protocol;
    facts.fileToSend = nv::FieldText(row.Generator.FileToSend);
    const nv::ReceiverRowLook look = nv::DecideReceiverRow(facts);
    switch (look.content) {
        case nv::RowContent::Figures:
            DrawCells(
                p, band, width(), false, nv::kListNavy,
                [&](int k) {
                    return nv::ReceiverCellText(k, row.Protocol, row.WorkingMode, row.Generator.RttOption,
                                                rec);
                },
                drawing_ ? &drawing_->cells : nullptr);
            break;
        case nv::RowContent::StatusText:
            DrawWhole(p, band, i, look.text, nv::kListDarkRed);
            break;
        // Any other content, blank text included, draws only the slot lines.
        default:
            DrawSeparators(p, band);
            break;
    }
}

// ---------------------------------------------------------------------------
// CMyListCtrl2

CMyListCtrl2::CMyListCtrl2(QWidget* parent) : QWidget(parent) {
    nv::InstallListReading();  // before anything asks for the list's reading
    setEnabled(false);
}

QStringList CMyListCtrl2::ReadableColumns() const {
    // Outside address mode the list offers the reader no columns and no rows.
    if (!m_bAddressMode) return {};
    return {QStringLiteral("IP Address or Host Name"), QStringLiteral("Port")};
}

int CMyListCtrl2::ReadableRowCount() const {
    return m_bAddressMode ? nv::kListRows : 0;
}

nv::ShownRow CMyListCtrl2::ReadableRow(int row) const {
    return row >= 0 && row < nv::kListRows ? shown_[row] : nv::ShownRow{};
}

QRect CMyListCtrl2::ReadableRowRect(int row) const {
    return RowBand(row);
}

QRect CMyListCtrl2::ReadableCellRect(int row, int column) const {
    const QRect band = RowBand(row);
    // The address takes the left 80%: with width 300, x0 = 240 and the port cell is 60 wide.
    const int x0 = width() * 80 / 100;
    return column == 0 ? QRect(0, band.top(), x0, band.height())
                       : QRect(x0, band.top(), width() - x0, band.height());
}

void CMyListCtrl2::SetSenderRowDataSource(std::function<const nv::ACEditRowData*(int)> source) {
    g_RowDataSource = std::move(source);
}

bool CMyListCtrl2::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    auto* help = static_cast<QHelpEvent*>(e);
    const int r = RowAtY(this, help->pos().y());
    // No tooltip outside address mode, where nothing is recorded per row.
    if (r < 0 || !m_bAddressMode)
        ShowCutTextTip(this, help, {}, {}, {});
    else
        ShowCutTextTip(this, help, shown_[r].cells.value(0), drawnAddress_[r], ReadableCellRect(r, 0));
    return true;
}

void CMyListCtrl2::UpdateRows() {
    m_bInitialised = true;
    update();
}

QRect CMyListCtrl2::RowBand(int r) const {
    return Band(this, r);
}

std::vector<int> CMyListCtrl2::SeparatorLines() const {
    std::vector<int> lines;
    // Address mode and a list that is not in separator mode draw no lines.
    if (m_bAddressMode || !m_bSeparatorMode) return lines;
    // One flag picks the first line; m_bLinesAt49And273 gives {49, 273}, m_bLinesAt183And233 gives
    // {183, 233}, and no flag gives {215}.
    if (m_bLineAt208)
        lines.push_back(208);
    else if (m_bLinesAt183And233)
        lines.push_back(183);
    else if (m_bLinesAt49And273)
        lines.push_back(49);
    else
        lines.push_back(215);
    if (m_bLinesAt49And273) lines.push_back(273);
    if (m_bLinesAt183And233) lines.push_back(233);
    return lines;
}

void CMyListCtrl2::paintEvent(QPaintEvent*) {
    if (!m_bInitialised) return;
    QPainter p(this);
    p.setFont(font());
    // Only address rows record what was shown; separator rows leave shown_ untouched.
    for (int r = 0; r < nv::kListRows; ++r) DrawItem(p, r);
}

void CMyListCtrl2::DrawItem(QPainter& p, int row) {
    const QRect band = RowBand(row);
    FillStripe(p, band, row);
    if (m_bAddressMode) {
        DrawAddressCells(p, band, row);
        return;
    }
    for (int x : SeparatorLines()) FillSeparator(p, band, x);
}

void CMyListCtrl2::DrawAddressCells(QPainter& p, const QRect& band, int i) {
    const int w = width();
    const int x0 = w * 80 / 100;
    const CnxParameters& row = g_Context.SenderCnx[i];
    // A connection in state 0 is drawn navy, any other state grey.
    const bool idle = g_RuntimeStatistics.Cnx[i].State.load(kRelaxed) == 0;
    const nv::COLORREF stateColor = idle ? nv::kListNavy : nv::GetSysColor(nv::SysColor::GrayText);

    const nv::ACEditRowData* marks = g_RowDataSource ? g_RowDataSource(i) : nullptr;
    // Red only when the row data source reports the address invalid and its invalid display is on;
    // without a source there is no red.
    const bool invalid = marks != nullptr && marks->m_bInvalidDisplay && marks->m_bAddressInvalid;
    const QFontMetrics fm = p.fontMetrics();
    // The address is fitted to 180 pixels and the fitted form is kept, so the tooltip can compare
    // it with the whole address.
    const std::string address = nv::FitAddress(
        std::string(nv::FieldText(row.Address)),
        [&fm](const std::string& s) { return fm.horizontalAdvance(nv::FromCp1252(s)); }, kAddressMaxWidth);
    drawnAddress_[i] = nv::FromCp1252(address);
    DrawTextAt(p, band, kWholeRowLeft, drawnAddress_[i], invalid ? nv::kListInvalid : stateColor);

    char port[16];
    if (row.Protocol == nv::kProtocolIcmp)
        std::snprintf(port, sizeof port, "N/A");
    else
        std::snprintf(port, sizeof port, "%d", row.Port);
    const QString portText = QString::fromLatin1(port);
    const int t = fm.horizontalAdvance(portText);
    // The port is judged by its stored value even when an ICMP row shows "N/A" instead.
    const bool portInvalid = row.Port == 0 || row.Port > 65535;
    // Centred in the port cell: with x0 240, width 300 and a 20-pixel text, x = 240 + 20 = 260.
    DrawTextAt(p, band, x0 + (w - x0 - t) / 2, portText, portInvalid ? nv::kListInvalid : stateColor);
    FillSeparator(p, band, x0);
    // The whole address is recorded, not the fitted one, so a reader and the tooltip get the full
    // text.
    KeepShown(this, shown_, i, nv::ShownRow{{nv::FromCp1252(nv::FieldText(row.Address)), portText}, {}});
}
