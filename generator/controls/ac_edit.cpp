/*
 * Implements an autocompleting line edit (CACEdit) and its frameless, non-activating drop-down
 * list (CACListWnd). Typing triggers OnTextChanged, which, depending on mode, may refill the
 * search list from a folder, then has the list filter, size, show and sort its matches. Navigation
 * keys and clicks come back through HandleListKey, which writes the chosen entry into the edit
 * while m_bUpdating suppresses refiltering. The edit owns the list as a member, and
 * CACListWnd::Init must run, through CACEdit::Init or SetMode, before the list is used, since it
 * creates the scroll bar and sets the row height. The list hides itself on deactivation, Escape, a
 * right click, a click outside, or when the edit's parent moves.
 */
#include "generator/controls/ac_edit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <string>
#include <vector>

#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/palette_util.h"
#include "generator/controls/row_ids.h"
#include "generator/controls/syscolor.h"
#include "platform/ui/colorref.h"
#include "platform/ui/qtext.h"

using namespace nv::vk;

namespace {

constexpr int kBorder = 1;         // the list's frame, each side
constexpr int kMaxRows = 8;        // rows shown before the list scrolls
constexpr int kAnimateLimit = 50;  // scrolling counts as animated up to this many entries
constexpr QChar kPathSeparator = u'/';

// These are the keys that move the list selection; Return and Escape are handled separately
// because they close the list.
bool IsNavigationKey(int key) {
    return key == VK_DOWN || key == VK_UP || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END;
}

// Byte order of the record text with ASCII capitals taken as small letters.
std::string SortKey(const QString& s) {
    // Sorting uses the bytes produced by nv::ToCp1252, with only ASCII A–Z folded, so accented
    // capitals sort apart from their small letters.
    std::string bytes = nv::ToCp1252(s);
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return bytes;
}

}  // namespace

namespace nv {

QString PlainToolTip(const QString& text) {
    if (text.isEmpty()) return text;
    // Escaping keeps <, > and & literal, and pre white-space keeps line breaks and stops wrapping.
    // Empty text stays empty, so no tooltip is shown.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

void SetPlainToolTip(QWidget* w, const QString& text) {
    w->setToolTip(PlainToolTip(text));
    // The accessible description gets the raw text, not the HTML wrapper, and is set only when it
    // changes.
    if (w->accessibleDescription() != text) w->setAccessibleDescription(text);
}

}  // namespace nv

// ======================= CACListWnd =======================

CACListWnd::CACListWnd() : QWidget(nullptr) {
    // The list is a separate top-level tool window so it can extend past the dialog, and it must
    // never take focus from the edit.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // Every 200 ms, while shown, CheckParentMoved closes the list if the edit's parent has moved
    // or resized.
    m_nTimer.setInterval(200);
    connect(&m_nTimer, &QTimer::timeout, this, &CACListWnd::CheckParentMoved);
    // Switching to another application closes the list.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (isVisible() && state != Qt::ApplicationActive) hide();
    });
}

CACListWnd::~CACListWnd() = default;

int CACListWnd::ScrollExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

QRect CACListWnd::ClientRect() const { return rect().adjusted(kBorder, kBorder, -kBorder, -kBorder); }

QRect CACListWnd::GripRect() const {
    const QRect c = ClientRect();
    const int ext = ScrollExtent();
    // The grip is the ext-by-ext square in the bottom-right corner, just below the scroll bar that
    // PlaceScrollBar leaves ext pixels short.
    return QRect(c.right() + 1 - ext, c.bottom() + 1 - ext, ext, ext);
}

bool CACListWnd::ScrollBarShown() const { return m_VScrollBar && !m_VScrollBar->isHidden(); }

void CACListWnd::Init(CACEdit* edit, QStringList* array) {
    // The scroll bar is created only once; later calls only reposition it and reset the state.
    // Scrolling with it moves m_TopIndex and repaints.
    if (!m_VScrollBar) {
        m_VScrollBar = new QScrollBar(Qt::Vertical, this);
        m_VScrollBar->setFocusPolicy(Qt::NoFocus);
        connect(m_VScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
            if (value != m_TopIndex) {
                m_TopIndex = value;
                update();
            }
        });
    }
    PlaceScrollBar();
    m_pEdit = edit;
    // Entries typed into the edit are capped at 80 characters.
    if (edit) edit->setMaxLength(80);
    m_pSearchList = array;
    m_Count = static_cast<int>(m_MatchList.size());
    m_VScrollBar->setValue(0);
    UpdateScrollRange();
    // The row height comes from the application font, with 16 as a fallback if the metrics report
    // nothing.
    m_ItemHeight = QFontMetrics(QApplication::font()).height();
    if (m_ItemHeight <= 0) m_ItemHeight = 16;
}

void CACListWnd::PlaceScrollBar() {
    if (!m_VScrollBar) return;
    const QRect c = ClientRect();
    const int ext = ScrollExtent();
    // The height is clamped at 0 so a list shorter than the grip does not get a negative
    // scroll-bar height.
    m_VScrollBar->setGeometry(c.right() + 1 - ext, c.top(), ext, std::max(0, c.height() - ext));
    m_VScrollBar->setValue(m_TopIndex);
}

void CACListWnd::UpdateScrollRange() {
    // Nothing changes while the list is empty, so the last range stays until matches exist.
    if (m_Count == 0 || !m_VScrollBar) return;
    // Visible rows are the window height over the row height, at least 1. For example, a height of
    // 130 with 16 px rows gives 8 rows; with 20 matches the range is 0..12 and the bar is shown.
    m_VisibleItems = std::max(1, height() / m_ItemHeight);
    m_VScrollBar->setRange(0, std::max(0, m_Count - m_VisibleItems));
    m_VScrollBar->setPageStep(m_VisibleItems);
    m_VScrollBar->setVisible(m_Count - 1 >= m_VisibleItems);
    // Pulls the top row back when the count shrinks, so the last page stays full instead of
    // showing empty rows.
    if (m_TopIndex + m_VisibleItems > m_Count) {
        m_TopIndex = std::max(0, m_Count - m_VisibleItems);
        m_VScrollBar->setValue(m_TopIndex);
    }
}

void CACListWnd::Redraw() {
    if (m_VScrollBar) m_VScrollBar->setValue(m_TopIndex);
    update();
}

int CACListWnd::RowWidth() const { return ClientRect().width() - (ScrollBarShown() ? ScrollExtent() : 0); }

QRect CACListWnd::ParentScreenRect() const {
    if (!m_pEdit) return {};
    // An edit without a parent is tracked by its own screen rectangle.
    QWidget* parent = m_pEdit->parentWidget() ? m_pEdit->parentWidget() : m_pEdit.data();
    return QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
}

int CACListWnd::FindString(int start, const QString& text, bool displayOnly) {
    const int sizeOnEntry = static_cast<int>(m_MatchList.size());
    if (!displayOnly) {
        // Hides the list and reports -1 if there is no edit or search list, if start lies beyond
        // the list, or if the text is empty.
        if (!m_pEdit || !m_pSearchList || m_pSearchList->size() < start || text.isEmpty()) {
            hide();
            return -1;
        }
        m_MatchList.clear();
        const QString wanted = text.toUpper();
        // Callers pass start -1, so the scan begins at entry 0. The match is a case-insensitive
        // prefix test on the text as displayed, including m_PrefixChar, but m_MatchList stores the
        // entry without it.
        for (int i = start + 1; i < m_pSearchList->size(); ++i) {
            const QString& entry = m_pSearchList->at(i);
            QString shown = m_PrefixChar ? QString(QChar::fromLatin1(m_PrefixChar)) + entry : entry;
            if (shown.toUpper().startsWith(wanted)) m_MatchList.append(entry);
        }
    }
    // With displayOnly (used by ShowAll), m_MatchList is taken as already filled and is only
    // shown.
    m_Count = static_cast<int>(m_MatchList.size());
    if (m_Count == 0) {
        hide();
        return -1;
    }
    PlaceScrollBar();
    UpdateScrollRange();
    const QRect editRect(m_pEdit->mapToGlobal(QPoint(0, 0)), m_pEdit->size());
    // The height fits the matches up to kMaxRows plus the frame. For example, 3 matches at 16 px
    // give 3*16+2 = 50 px, and 20 matches are capped at 8*16+2 = 130 px.
    const int height = std::min(m_Count, kMaxRows) * m_ItemHeight + 2 * kBorder;
    // After the user drags the grip, m_rcUserSize keeps that size on every later show; only the
    // position follows the edit.
    if (m_rcUserSize.isEmpty()) {
        setGeometry(editRect.left(), editRect.bottom() + 1, editRect.width(), height);
    } else {
        setGeometry(editRect.left(), editRect.bottom() + 1, m_rcUserSize.width(), m_rcUserSize.height());
    }
    show();
    raise();
    update();
    // The selection is dropped only when the number of matches changed, so it can survive a
    // keystroke that leaves the count the same.
    if (m_Count != sizeOnEntry) m_SelIndex = -1;
    // Sorting after show() still paints sorted rows, because update() only schedules the paint.
    SortList(m_MatchList);
    return 1;
}

int CACListWnd::FindStringExact(int start, const QString& text) const {
    if (!m_pSearchList || m_pSearchList->size() < start) return -1;
    // Compares case-sensitively, starting after index start, and returns the search-list index of
    // the first equal entry.
    for (int i = start + 1; i < m_pSearchList->size(); ++i)
        if (m_pSearchList->at(i) == text) return i;
    return -1;
}

void CACListWnd::SortList(QStringList& list) {
    if (list.size() < 2) return;
    std::vector<std::pair<std::string, QString>> keyed;
    keyed.reserve(list.size());
    for (const QString& s : list) keyed.emplace_back(SortKey(s), s);
    // A stable sort keeps entries whose keys are equal, e.g. "Abc" and "abc", in their prior
    // order. The bytes compare as unsigned so CP1252 characters above 0x7F sort after ASCII.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                            [](char x, char y) {
                                                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                                            });
    });
    list.clear();
    for (auto& k : keyed) list.append(std::move(k.second));
}

void CACListWnd::SortSearchList() {
    if (m_pSearchList) SortList(*m_pSearchList);
}

void CACListWnd::AddSearchString(const QString& text) {
    // Empty and single-space entries are never added. Duplicates are not filtered here;
    // CACEdit::AddSearchString does that.
    if (text.isEmpty() || text == QStringLiteral(" ") || !m_pSearchList) return;
    m_pSearchList->append(text);
}

void CACListWnd::RemoveAll() {
    if (m_pSearchList) m_pSearchList->clear();
    m_MatchList.clear();
    // A list on screen shows nothing more.
    m_Count = 0;
    m_SelIndex = -1;
    m_TopIndex = 0;
    hide();
}

void CACListWnd::ShowAll() {
    if (!m_pSearchList) return;
    // Every search entry becomes a match, so the list shows the whole search list unfiltered.
    m_MatchList = *m_pSearchList;
    m_Count = static_cast<int>(m_MatchList.size());
    if (m_Count != 0) FindString(0, QString(), true);
}

// Returns false when no scrolling was needed, letting callers fall back to a plain update(); the
// second argument is not read. An index before the top moves the top up to it, and one past the
// last visible row moves the top just far enough, never past m_Count - m_VisibleItems.
bool CACListWnd::EnsureVisible(int index, bool) {
    if ((index > m_TopIndex && index < m_TopIndex + m_VisibleItems) || index == m_TopIndex) return false;
    if (index < m_TopIndex) {
        while (m_TopIndex > index && m_TopIndex > 0) --m_TopIndex;
    } else {
        while (m_TopIndex < m_Count - m_VisibleItems && m_TopIndex + m_VisibleItems <= index) ++m_TopIndex;
    }
    Redraw();
    return true;
}

bool CACListWnd::SelectItem(int index) {
    // index -1 does not change the selection; it only scrolls back to the current one and
    // repaints.
    if (index > m_Count) return false;
    if (index == -1) {
        EnsureVisible(m_SelIndex, false);
        update();
        return false;
    }
    m_SelIndex = index;
    if (!EnsureVisible(index, m_Count <= kAnimateLimit)) update();
    return true;
}

QString CACListWnd::GetSelectedString() const {
    if (m_MatchList.isEmpty()) return QString();
    // With no valid selection the first match is returned, so choosing without moving picks the
    // top entry.
    const int i = (m_SelIndex >= 0 && m_SelIndex < m_MatchList.size()) ? m_SelIndex : 0;
    return m_MatchList.at(i);
}

QString CACListWnd::MoveSelection(int key) {
    // The selection wraps at both ends: Up from the first row, or from no selection (-1), goes to
    // the last row, and Down from the last goes to the first. Page keys stop at the ends instead.
    int sel = m_SelIndex;
    switch (key) {
        case VK_DOWN: ++sel; break;
        case VK_UP: --sel; break;
        case VK_NEXT: sel = std::min(sel + m_VisibleItems, m_Count - 1); break;
        case VK_PRIOR: sel = std::max(sel - m_VisibleItems, 0); break;
        case VK_HOME: sel = 0; break;
        case VK_END: sel = m_Count - 1; break;
        default: break;
    }
    if (sel < 0) sel = m_Count - 1;
    if (sel >= m_Count) sel = 0;
    m_SelIndex = sel;
    if (EnsureVisible(sel, m_Count <= kAnimateLimit)) Redraw();
    return GetSelectedString();
}

int CACListWnd::HitTest(const QPoint& p) {
    const QRect c = ClientRect();
    for (int i = m_TopIndex; i < m_Count; ++i) {
        // Rows start 2 px in and end before the scroll bar. As a side effect, a hit becomes the
        // selection, which the mouse-move hover relies on.
        const QRect row(c.left() + 2, c.top() + (i - m_TopIndex) * m_ItemHeight, RowWidth() - 2, m_ItemHeight);
        if (row.contains(p)) {
            m_SelIndex = i;
            return i;
        }
    }
    return -1;
}

void CACListWnd::CheckParentMoved() {
    if (isVisible() && ParentScreenRect() != m_rcParentAtShow) hide();
}

void CACListWnd::showEvent(QShowEvent* e) {
    // The parent's rectangle is recorded here so that CheckParentMoved can tell when it has moved.
    m_rcParentAtShow = ParentScreenRect();
    m_nTimer.start();
    setCursor(Qt::ArrowCursor);
    QWidget::showEvent(e);
}

void CACListWnd::hideEvent(QHideEvent* e) {
    m_nTimer.stop();
    // Each new show starts unselected and scrolled to the top.
    m_SelIndex = -1;
    m_TopIndex = 0;
    if (m_VScrollBar) m_VScrollBar->setValue(0);
    sizing_ = false;
    QWidget::hideEvent(e);
}

bool CACListWnd::event(QEvent* e) {
    // The list never keeps the activation: where a platform gives it anyway,
    // it goes back to the edit's window.
    if (e->type() == QEvent::WindowActivate && m_pEdit) {
        // Activation is handed back later through a queued call, and the QPointer skips it if the
        // edit is gone by then.
        QPointer<CACEdit> edit = m_pEdit;
        QMetaObject::invokeMethod(
            this,
            [edit] {
                if (edit) edit->window()->activateWindow();
            },
            Qt::QueuedConnection);
    }
    return QWidget::event(e);
}

void CACListWnd::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CACListWnd::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    PlaceScrollBar();
    UpdateScrollRange();
}

void CACListWnd::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::RightButton) {
        hide();
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    // A press on the grip starts a resize and fixes the user size, so FindString stops sizing the
    // list to its matches.
    if (GripRect().contains(p)) {
        sizing_ = true;
        sizingStart_ = e->globalPosition().toPoint();
        sizingGeometry_ = geometry();
        m_rcUserSize = geometry();
        return;
    }
    if (!ClientRect().contains(p)) {
        hide();
        return;
    }
    const int row = HitTest(p);
    if (row < 0) return;
    if (!EnsureVisible(row, m_Count <= kAnimateLimit)) update();
    m_SelIndex = row;
    // Notifies the edit, which writes the chosen entry; the list then closes half a second later.
    if (m_pEdit) m_pEdit->OnAutoCompleteNotify(kAcNotifyChosen, kAcListId);
    QTimer::singleShot(500, this, [this] { hide(); });
}

void CACListWnd::mouseMoveEvent(QMouseEvent* e) {
    if (sizing_) {
        const QPoint d = e->globalPosition().toPoint() - sizingStart_;
        const int ext = ScrollExtent();
        // The resized list is kept at least four scroll-bar widths wide and one width plus the
        // frame tall.
        const int w = std::max(4 * ext, sizingGeometry_.width() + d.x());
        const int h = std::max(ext + 2 * kBorder, sizingGeometry_.height() + d.y());
        resize(w, h);
        m_rcUserSize = geometry();
        return;
    }
    setCursor(GripRect().contains(e->position().toPoint()) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    // Moving over a row selects it (through HitTest) and repaints the highlight.
    if (HitTest(e->position().toPoint()) >= 0) update();
}

void CACListWnd::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) sizing_ = false;
}

void CACListWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect c = ClientRect();
    p.fillRect(c, nv::ToQColor(nv::GetSysColor(nv::SysColor::Window)));
    p.setFont(QApplication::font());
    const int rowRight = c.left() + RowWidth();
    // Rows are drawn from m_TopIndex until they pass the bottom of the client area. The highlight
    // spans the row width, which excludes the scroll bar.
    for (int i = m_TopIndex; i < m_Count && i < m_MatchList.size(); ++i) {
        const int top = c.top() + (i - m_TopIndex) * m_ItemHeight;
        if (top > c.bottom()) break;
        const QRect row(c.left() + 2, top, rowRight - (c.left() + 2), m_ItemHeight);
        nv::COLORREF text = nv::GetSysColor(nv::SysColor::WindowText);
        if (i == m_SelIndex) {
            p.fillRect(QRect(c.left(), top, rowRight - c.left(), m_ItemHeight),
                       nv::ToQColor(nv::GetSysColor(nv::SysColor::Highlight)));
            text = nv::GetSysColor(nv::SysColor::HighlightText);
        }
        // The prefix character is shown in front of each entry but is never stored with it. Text
        // too long for the row is cut with an ellipsis.
        m_DrawText = m_PrefixChar ? QString(QChar::fromLatin1(m_PrefixChar)) + m_MatchList.at(i) : m_MatchList.at(i);
        p.setPen(nv::ToQColor(text));
        const QString shown = p.fontMetrics().elidedText(m_DrawText, Qt::ElideRight, row.width());
        p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    // The size grip: diagonal lines in the bottom-right corner.
    const QRect grip = GripRect();
    // The grip square is filled only when the scroll bar is shown; otherwise it lies over the last
    // row.
    if (ScrollBarShown()) p.fillRect(grip, nv::ToQColor(nv::GetSysColor(nv::SysColor::BtnFace)));
    p.save();
    p.setClipRect(grip);
    const nv::COLORREF pens[4] = {nv::GetSysColor(nv::SysColor::Window), nv::GetSysColor(nv::SysColor::BtnFace),
                                  nv::GetSysColor(nv::SysColor::BtnShadow), nv::GetSysColor(nv::SysColor::BtnShadow)};
    const int ext = grip.width();
    const int bottom = c.bottom() + 1;
    // Twenty diagonal lines cycle through four colors, so each group of four draws one light line,
    // one face line and two shadow lines. The clip keeps them inside the grip square.
    for (int i = 0; i < 20; ++i) {
        p.setPen(nv::ToQColor(pens[i % 4]));
        p.drawLine(grip.left() + i - 1, bottom, grip.left() + i + ext, bottom - ext - 1);
    }
    p.restore();
    // The one-pixel frame.
    p.setPen(nv::ToQColor(nv::GetSysColor(nv::SysColor::WindowText)));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ======================= CACEdit =======================

CACEdit::CACEdit(QWidget* parent) : QLineEdit(parent) {
    // Every text change, typed or set in code, runs OnTextChanged.
    connect(this, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
}

CACEdit::~CACEdit() = default;

void CACEdit::Init(QStringList* array) {
    // m_ControlKind becomes 1, which the other methods take to mean the list is ready; while it is
    // -1 they return early.
    m_ControlKind = 1;
    m_bSkipAutoCompleteOnce = 0;
    m_bRevalidate = 1;
    m_SuggestionList.Init(this, array);
}

void CACEdit::SetMode(int flags, QStringList* array) {
    if (m_ControlKind == -1) Init(array);
    // Mode 16 (show all on an empty field) is widened to 17, so it also matches against the whole
    // text. Flag 4 makes '/' the separator.
    m_Mode = (flags == 16) ? 17 : flags;
    if (flags & 4) m_Separators = QString(kPathSeparator);
}

void CACEdit::AddSearchString(const QString& text) {
    if (m_ControlKind == -1 || !m_SuggestionList.m_pSearchList) return;
    // The exact-text check keeps the search list free of duplicates.
    if (m_SuggestionList.m_pSearchList->contains(text)) return;
    m_SuggestionList.AddSearchString(text);
}

void CACEdit::RemoveAllSearchStrings() {
    if (m_ControlKind == -1) return;
    m_SuggestionList.RemoveAll();
}

void CACEdit::ShowDropDown(bool) {
    // Only a combo box has a drop-down of its own; this edit is bound to an edit.
}

// An existing copy of the entry is removed first, so the entry moves to the end as the newest. The
// oldest entries are dropped until there is room for one more.
void CACEdit::StoreHistoryEntry(QStringList& history, const QString& entry) {
    if (entry.isEmpty() || entry == QStringLiteral(" ")) return;
    history.removeAll(entry);
    while (history.size() >= kHistorySize) history.removeFirst();
    history.append(entry);
}

// Maps Qt keys to the VK codes the list code uses. Any other key maps to 0, which the callers
// treat as not a list key.
int CACEdit::VirtualKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Down: return VK_DOWN;
        default: return 0;
    }
}

bool CACEdit::event(QEvent* e) {
    // While the list is open its keys are the edit's, not a shortcut's.
    if (e->type() == QEvent::ShortcutOverride && m_SuggestionList.isVisible()) {
        // Accepting the override delivers the key as a key press to keyPressEvent instead of to a
        // dialog shortcut.
        auto* k = static_cast<QKeyEvent*>(e);
        if (VirtualKey(k->key()) != 0) {
            e->accept();
            return true;
        }
    }
    // The list belongs to the typing: a field left by Tab, a click elsewhere
    // or another window taking over closes it. A platform that activates the
    // list itself when it shows is not leaving (the list hands it back).
    if (e->type() == QEvent::FocusOut && QApplication::activeWindow() != &m_SuggestionList)
        m_SuggestionList.hide();
    return QLineEdit::event(e);
}

void CACEdit::keyPressEvent(QKeyEvent* e) {
    const int vk = VirtualKey(e->key());
    if (vk == VK_RETURN || vk == VK_ESCAPE) {
        if (m_SuggestionList.isVisible()) {
            // Closes the list; the dialog does not see the key.
            HandleListKey(vk, false);
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Only unmodified keys (the keypad flag is allowed) move through the list; with a modifier,
    // the edit's default handling runs.
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (vk != 0 && plain && HandleListKey(vk, false)) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

bool CACEdit::HandleListKey(int key, bool fromList) {
    if (key == VK_ESCAPE || key == VK_RETURN) {
        m_SuggestionList.hide();
        return true;
    }
    // Keys other than navigation keys, or any key while autocomplete is switched off, are left to
    // the edit.
    if (!IsNavigationKey(key) || !nv::controls::AutoCompleteEnabled()) return false;
    if (!m_SuggestionList.isVisible()) {
        // Flag 16 lets Down, or another navigation key, on an empty field open the full list.
        if ((m_Mode & 16) && text().isEmpty()) {
            m_SuggestionList.ShowAll();
            return true;
        }
        return false;
    }
    if (m_Mode & (1 | 4 | 8)) {
        // Set while setText runs, so that OnTextChanged does not refilter the list from the text
        // just chosen.
        m_bUpdating = 1;
        QString chosen = fromList ? m_SuggestionList.GetSelectedString() : m_SuggestionList.MoveSelection(key);
        // In path mode, a chosen folder is written without its trailing '/', so the next '/' the
        // user types lists that folder.
        if ((m_Mode & 4) && chosen.endsWith(kPathSeparator)) chosen.chop(1);
        m_SuggestionList.SelectItem(-1);
        setText(chosen);
        setCursorPosition(static_cast<int>(chosen.size()));
        setModified(true);
        emit autoCompleteNotify(kAcNotifyChosen, nv::CtrlId(this));
        m_bUpdating = 0;
        return true;
    }
    if (m_Mode & 2) {
        m_bUpdating = 1;
        const QString current = text();
        const int c = cursorPosition();
        // Only the token around the cursor is replaced. Its start is just after the separator
        // before the cursor, or at the opening quote, and its end is at the next separator or the
        // end of the text.
        const int start = FindSeparatorBefore(c - 1, true);
        const int end = FindSeparatorAfter(c);
        const QString chosen = fromList ? m_SuggestionList.GetSelectedString() : m_SuggestionList.MoveSelection(key);
        const QString next = current.left(start) + chosen + current.mid(end);
        m_SuggestionList.SelectItem(-1);
        setText(next);
        emit autoCompleteNotify(kAcNotifyChosen, nv::CtrlId(this));
        const int quote = QuoteCharBefore(c - 1);
        // Selects the inserted entry, extended one character back to include an opening quote if
        // one appears before the cursor.
        setSelection(start - quote, static_cast<int>(chosen.size()) + quote);
        setModified(true);
        m_bUpdating = 0;
        return true;
    }
    return false;
}

int CACEdit::FindSeparatorBefore(int n, bool inclusive) const {
    const QString t = text();
    // A position past the end is pulled back to the last character when the text has more than one
    // character.
    if (n >= t.size() && t.size() > 1) n = static_cast<int>(t.size()) - 1;
    for (int i = n; i >= 0 && i < t.size(); --i) {
        const QChar ch = t.at(i);
        // inclusive decides whether the token starts at the quote (false) or just after it (true).
        if (m_QuoteChar && ch == QChar::fromLatin1(m_QuoteChar)) return i + (inclusive ? 1 : 0);
        if (m_Separators.contains(ch)) return i + 1;
    }
    return 0;
}

int CACEdit::FindSeparatorAfter(int n) const {
    const QString t = text();
    for (int i = std::max(0, n); i < t.size(); ++i)
        if (m_Separators.contains(t.at(i))) return i;
    return static_cast<int>(t.size());
}

int CACEdit::QuoteCharBefore(int n) const {
    const QString t = text();
    if (!m_QuoteChar || t.size() <= 1) return 0;
    // Returns 1 if the quote character appears anywhere up to n.
    for (int i = 0; i <= n && i < t.size(); ++i)
        if (t.at(i) == QChar::fromLatin1(m_QuoteChar)) return 1;
    return 0;
}

void CACEdit::ListFolder(const QString& path) {
    if (!(m_Mode & (4 | 8)) || m_ControlKind == -1 || !m_SuggestionList.m_pSearchList) return;
    QString folder = path;
    // For a path not ending in '/', everything after the last '/' is split into a name and an
    // extension, and the folder part is what gets listed. For example, "/usr/lo" lists "/usr/". A
    // name whose only dot is the first character, such as ".bashrc", keeps it in the name.
    if (!folder.endsWith(kPathSeparator)) {
        const int cut = static_cast<int>(folder.lastIndexOf(kPathSeparator));
        const QString name = folder.mid(cut + 1);
        const int dot = static_cast<int>(name.lastIndexOf(QLatin1Char('.')));
        m_szDrive.clear();
        m_szDir = folder.left(cut + 1);
        m_szFileName = dot > 0 ? name.left(dot) : name;
        m_szExt = dot > 0 ? name.mid(dot) : QString();
        folder = m_szDrive + m_szDir;
    }
    if (!folder.endsWith(kPathSeparator)) folder += kPathSeparator;
    // A repeat of the same folder reuses the current list unless it is empty.
    if (folder == m_LastFolder && !m_SuggestionList.m_pSearchList->isEmpty()) return;
    m_LastFolder = folder;
    // Hidden and system entries are left out, as are the two dot entries.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // The search list is cleared only when the folder has entries, so an empty or unreadable
    // folder leaves the previous entries in place.
    if (!entries.isEmpty()) RemoveAllSearchStrings();
    for (const QFileInfo& e : entries) {
        QString name = e.fileName();
        if (e.isDir()) {
            // Flag 0x10000 leaves out folders and 0x20000 leaves out files. Folders get a trailing
            // '/' so they can be told apart and descended into.
            if (m_Mode & 0x10000) continue;
            name += kPathSeparator;
        } else if (m_Mode & 0x20000) {
            continue;
        }
        // Flag 8 stores bare names, and other modes store full paths so they can match the text
        // typed so far.
        AddSearchString((m_Mode & 8) ? name : folder + name);
    }
}

void CACEdit::OnAutoCompleteNotify(int wParam, int) {
    // A click in the list is handled as a choice of the selected entry (fromList) rather than as a
    // move.
    if (wParam == kAcNotifyChosen && nv::controls::AutoCompleteEnabled()) HandleListKey(VK_DOWN, true);
}

void CACEdit::OnTextChanged() {
    if (hasFocus()) m_bRevalidate = 1;
    // Any edit clears a row's invalid display, or the host's invalid mark through its callback,
    // and repaints.
    if (rowData_) {
        rowData_->m_bInvalidDisplay = 0;
        update();
    } else if (hostInvalidClear_ && hostInvalidClear_()) {
        update();
    }
    // The skip flag suppresses one change, and it is also cleared when the change is skipped
    // because autocomplete is off or the edit is disabled.
    if (m_bSkipAutoCompleteOnce || !nv::controls::AutoCompleteEnabled() || !isEnabled()) {
        m_bSkipAutoCompleteOnce = 0;
        return;
    }
    if (m_ControlKind == -1) return;
    m_Text = text();
    if (!m_bUpdating) {
        if (m_Mode & 8) {
            if (m_Text.isEmpty()) {
                m_SuggestionList.hide();
            } else {
                m_SuggestionList.FindString(-1, m_Text, false);
            }
        } else if (m_Mode & 4) {
            // Path completion starts only after more than two characters with the cursor at the
            // end. The folder up to the last '/' must exist; text with no '/' is checked against
            // "/". For example, "/ho" lists "/" and then matches "/home/".
            if (m_Text.size() > 2 && cursorPosition() == m_Text.size()) {
                const QString folder = m_Text.left(m_Text.lastIndexOf(kPathSeparator) + 1);
                if (QFileInfo(folder.isEmpty() ? QString(kPathSeparator) : folder).isDir()) ListFolder(m_Text);
                m_SuggestionList.FindString(-1, m_Text, false);
            } else {
                m_SuggestionList.hide();
            }
        } else if ((m_Mode & 2) && !(m_Mode & 1)) {
            // In token mode, only the text between the separators around the cursor is matched.
            const int c = cursorPosition();
            const int start = FindSeparatorBefore(c - 1, false);
            const int end = FindSeparatorAfter(c);
            m_SuggestionList.FindString(-1, m_Text.mid(start, end - start), false);
        } else if (m_Mode & 1) {
            m_SuggestionList.FindString(-1, m_Text, false);
        }
    }
    // Listeners are told of every change, including ones made while m_bUpdating is set.
    emit autoCompleteNotify(kAcNotifyChanged, nv::CtrlId(this));
}

std::uint32_t CACEdit::TextColor() const {
    // A non-negative override is an explicit color; the address edits of a row otherwise draw in
    // black.
    if (m_crTextOverride >= 0) return static_cast<std::uint32_t>(m_crTextOverride);
    if (nv::controls::AddressEditRow(nv::CtrlId(this)) != 0) return 0x000000;
    return nv::FromQColor(QApplication::palette().color(QPalette::Active, QPalette::Text));
}

std::uint32_t CACEdit::BackColor() const {
    const int row = nv::controls::AddressEditRow(nv::CtrlId(this));
    // Address edits take their row's color, and any other edit takes the system window color.
    return row ? nv::controls::RowColor(row) : nv::GetSysColor(nv::SysColor::Window);
}

void CACEdit::hideEvent(QHideEvent* e) {
    // A dialog that closes takes its list with it.
    m_SuggestionList.hide();
    QLineEdit::hideEvent(e);
}

void CACEdit::paintEvent(QPaintEvent* e) {
    // The colors are applied before every paint, so a row-color or override change shows on the
    // next repaint.
    nv::controls::SetEditColors(this, TextColor(), BackColor());
    QLineEdit::paintEvent(e);
}
