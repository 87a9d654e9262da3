/*
 * Implements the multi-row tools of the connection pages against the RowCommandsPage interface.
 * The commands copy row #01's address, shift ports or set one protocol on every row that does not
 * run; a row can also be drag-copied into another through two row-label clicks. Mouse input
 * arrives through RowCommandsLButtonDown and RowCommandsMouseMove, either from the page itself or
 * forwarded from its header fields via the per-kind registry that RegisterRowCommandsPage fills.
 * The drag source and the lit headers are state the page keeps and these functions read and write.
 * Auto-completion is switched off around reloads and restored afterwards from the stored context.
 */
#include "generator/pages/connection/row_commands.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <cstring>
#include <string>

#include "generator/config/context_record.h"
#include "generator/controls/ac_edit.h"
#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/painted_statics.h"
#include "generator/pages/connection/connection_edit_commands.h"
#include "generator/pages/connection/ipv6_packet_size.h"
#include "generator/resources/resource_ids.h"
#include "generator/settings/app_data.h"
#include "platform/text/fixed_text.h"

namespace {

constexpr int32_t kLowestPort = 1;
constexpr int32_t kHighestPort = 65535;

// Switches auto-completion in the edit controls and mirrors the flag into the application data
// when that exists, so both agree.
void SetAutoComplete(bool enabled) {
    nv::controls::SetAutoCompleteEnabled(enabled);
    if (CNetvolleyAppData* app = TheAppData()) app->m_bAutoCompleteEnabled = enabled ? 1 : 0;
}

// Undoes a temporary SetAutoComplete(false) by going back to the setting stored in the context.
void RestoreAutoComplete() { SetAutoComplete(g_Context.AutoCompleteEnabled != 0); }

// Gives an empty rectangle when either widget is missing, which HeaderAreaRect then treats as no
// area.
QRect RectInPage(QWidget* page, const QWidget* w) {
    if (!page || !w) return QRect();
    return QRect(w->mapTo(page, QPoint(0, 0)), w->size());
}

// Maps a stored row-label control id back to its row; the result is -1 when no label carries that
// id.
int RowOfLabelId(RowCommandsPage& page, int labelId) {
    for (int r = 0; r < kRowCommandRows; ++r)
        if (nv::CtrlId(page.RcRowLabel(r)) == labelId) return r;
    return -1;
}

// Every row runs: a command has nothing to change, and the page is not
// reloaded under a run.
bool EveryRowRuns(RowCommandsPage& page) {
    for (int r = 0; r < kRowCommandRows; ++r)
        if (!page.RcRowRuns(r)) return false;
    return true;
}

// Every "Connection #NN" of the source row's number becomes the target's.
void RenumberDescription(char (&description)[500], int from, int to) {
    // For example, from row 0 to row 4 each "Connection #01" becomes "Connection #05". The search
    // resumes after the inserted text, so a replacement is not matched again.
    char oldText[32];
    char newText[32];
    std::snprintf(oldText, sizeof oldText, "Connection #%2.2d", from + 1);
    std::snprintf(newText, sizeof newText, "Connection #%2.2d", to + 1);
    std::string text(nv::FieldText(description));
    const std::string o(oldText), n(newText);
    for (std::size_t at = text.find(o); at != std::string::npos; at = text.find(o, at + n.size()))
        text.replace(at, o.size(), n);
    nv::CopyToField(description, text);
}

// --- Menu 157 ---------------------------------------------------------------

template <std::size_t N>
void AddItems(QMenu* menu, const ConnectionEditMenuItem (&items)[N], ConnectionEditCommands& commands) {
    // An item with id 0 stands for a separator. Each action carries the command id as data and
    // calls the item's member-function pointer on the commands object, which must outlive the
    // menu; the connection goes with the menu.
    for (const ConnectionEditMenuItem& item : items) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromLatin1(item.text));
        a->setObjectName(item.name);
        a->setData(item.id);
        auto op = item.op;
        ConnectionEditCommands* target = &commands;
        QObject::connect(a, &QAction::triggered, menu, [target, op] { (target->*op)(); });
    }
}

void HeaderHighlight(RowCommandsPage& page, QPoint pagePos);

// The highlight follows the pointer also where the page sees no move of it:
// once a header menu has closed, and when the pointer left a header for a
// field of the page.
// While the mouse tools are not offered a header only goes out.
void FollowPointer(RowCommandsPage& page) {
    // Outside the mouse tools the pointer is taken as a point far off the page, so every lit
    // header goes out and none lights up.
    constexpr int kFarAway = -100000;
    HeaderHighlight(page, page.RcMouseToolsAllowed() ? page.RcPage()->mapFromGlobal(QCursor::pos())
                                                     : QPoint(kFarAway, kFarAway));
}

class HeaderLeaveWatch : public QObject {
public:
    explicit HeaderLeaveWatch(RowCommandsPage& page) : QObject(page.RcPage()), page_(page) {}
    // Only a Leave from a header field or arrow matters; returning false lets the event reach the
    // widget.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Leave) FollowPointer(page_);
        return false;
    }

private:
    RowCommandsPage& page_;
};

void ShowHeaderMenu(RowCommandsPage& page, int area, QPoint pagePos) {
    QWidget* w = page.RcPage();
    QMenu* menu = BuildHeaderMenu(w, page.RcCommands());
    // The whole menu is built, but only the clicked header's submenu pops up, found by its object
    // name; area indexes this array, so it must be 0..2.
    static const char* const kSubmenus[3] = {"IDM_HEADER_ADDRESSES", "IDM_HEADER_PORT", "IDM_HEADER_PROTOCOL"};
    QMenu* sub = menu->findChild<QMenu*>(kSubmenus[area]);
    if (!sub) {
        delete menu;
        return;
    }
    // The menu goes once its pop-up has closed (and a command has run).
    QObject::connect(sub, &QMenu::aboutToHide, menu, [menu] { menu->deleteLater(); });
    RowCommandsPage* owner = &page;
    // The page saw no mouse moves while the pop-up was open, so the highlight is refreshed from
    // the current pointer position.
    QObject::connect(sub, &QMenu::aboutToHide, w, [owner] { FollowPointer(*owner); });
    sub->popup(w->mapToGlobal(pagePos));
}

// --- Drag-copy --------------------------------------------------------------

void CopyToTarget(RowCommandsPage& page, int from, int to) {
    // A refused target leaves the drag source set. Otherwise the order matters: the copy and the
    // cleared invalid marks are reloaded before the target is validated. The description is
    // renumbered after validation and shown by the second reload. Auto-completion stays off across
    // both reloads. The source is cleared last, so the next click picks a new one.
    if (page.RcRefusesTarget(to)) return;
    SetAutoComplete(false);
    page.RcCopyRow(from, to);
    nv::ACEditRowData& target = page.RcRowState(to);
    target.m_bAddressInvalid = 0;
    target.m_bInvalidDisplay = 0;
    page.RcReloadSkippingValidation();
    page.RcValidateRow(to);
    RenumberDescription(target.m_szDescription, from, to);
    page.RcSetInterfaceTip(to);
    page.RcRowCopied(to);
    page.RcReloadSkippingValidation();
    RestoreAutoComplete();
    page.RcDragSource() = -1;
}

bool RowPickable(RowCommandsPage& page, int row) {
    const nv::ACEditRowData& d = page.RcRowState(row);
    // A row whose address is both invalid and shown as invalid, or whose port is marked invalid,
    // cannot become a drag source.
    if (d.m_bAddressInvalid && d.m_bInvalidDisplay) return false;
    return page.RcRecord(row).PortInvalid == 0;
}

// The first half of a press: false when the press ends at once.
bool RowLabelClick(RowCommandsPage& page, QPoint pagePos) {
    const int row = HitRowLabel(page, pagePos);
    if (row >= 0) {
        QWidget* label = page.RcRowLabel(row);
        label->setFocus();
        int& source = page.RcDragSource();
        const int labelId = nv::CtrlId(label);
        // Clicking the source again drops it; with no source the row becomes the source if it is
        // pickable; otherwise the clicked row is the target. A click outside the labels still
        // repaints and returns true.
        if (source == labelId) {
            source = -1;
        } else if (source == -1) {
            if (!RowPickable(page, row)) return false;
            source = labelId;
        } else {
            const int from = RowOfLabelId(page, source);
            if (from >= 0) CopyToTarget(page, from, row);
        }
    }
    page.RcRepaint();
    return true;
}

void HeaderMenuClick(RowCommandsPage& page, QPoint pagePos) {
    if (!page.RcMouseToolsAllowed()) return;
    for (int area = kAddressesHeader; area <= kProtocolsHeader; ++area) {
        // The addresses header takes part only while row #01's address is valid. The first header
        // containing the point opens its menu, after focus moves to row #01's label.
        if (area == kAddressesHeader && !page.RcFirstRowAddressValid()) continue;
        if (!HeaderAreaRect(page, area).contains(pagePos)) continue;
        page.RcRowLabel(0)->setFocus();
        ShowHeaderMenu(page, area, pagePos);
        return;
    }
}

void CursorFeedback(RowCommandsPage& page, QPoint pagePos) {
    QWidget* w = page.RcPage();
    const int row = HitRowLabel(page, pagePos);
    if (row < 0) {
        w->unsetCursor();
        return;
    }
    const int source = page.RcDragSource();
    const QCursor* cursor = nullptr;
    // With no source the selection cursor is used, and over another row while a source is picked
    // the copy cursor. Over the source row itself the cursor is left as it is.
    if (source == -1) {
        cursor = page.RcSelectionCursor();
    } else if (source != nv::CtrlId(page.RcRowLabel(row))) {
        cursor = page.RcCopyCursor();
    } else {
        return;
    }
    // Only a cursor with a pixmap is set; otherwise the previous cursor stays.
    if (cursor && !cursor->pixmap().isNull()) w->setCursor(*cursor);
}

void HeaderHighlight(RowCommandsPage& page, QPoint pagePos) {
    // lit[area] holds the header field's id while that header is lit and -1 otherwise. Only a
    // change repaints, so repeated moves within one header do nothing.
    int* lit = page.RcHighlightedHeaders();
    bool changed = false;
    for (int area = kAddressesHeader; area <= kProtocolsHeader; ++area) {
        CMyEdit* field = page.RcHeaderField(area);
        CArrow* arrow = page.RcHeaderArrow(area);
        if (!field || !arrow) continue;
        const bool takesPart = area != kAddressesHeader || page.RcFirstRowAddressValid();
        const bool inside = takesPart && HeaderAreaRect(page, area).contains(pagePos);
        if (inside && lit[area] == -1) {
            lit[area] = nv::CtrlId(field);
            arrow->m_bWhite = 1;
            field->m_bWhiteText = 1;
            // On the sender page, entering the addresses header forces the arrow cursor, replacing
            // any row-label cursor.
            if (area == kAddressesHeader && !page.RcIsReceiver()) page.RcPage()->setCursor(Qt::ArrowCursor);
        } else if (!inside && lit[area] != -1) {
            lit[area] = -1;
            arrow->m_bWhite = 0;
            field->m_bWhiteText = 0;
        } else {
            continue;
        }
        field->update();
        arrow->update();
        changed = true;
    }
    if (changed) page.RcRepaint();
}

// --- Where the header fields send their mouse ---------------------------------

QPointer<QWidget> g_pageWidgets[2];
// Indexed by page kind (0 sender parameters, 1 receiver). The QPointer entries let forwarding stop
// once a page widget is destroyed, even if its page never unregistered.
RowCommandsPage* g_pages[2] = {};
QPointer<HeaderLeaveWatch> g_leaveWatches[2];

void ForwardHeaderMouse(int pageKind, const QMouseEvent& e) {
    if (pageKind < 0 || pageKind > 1 || !g_pages[pageKind] || !g_pageWidgets[pageKind]) return;
    RowCommandsPage& page = *g_pages[pageKind];
    // Header field events carry their own coordinates, so the global position is mapped into the
    // page; only moves and left presses are passed on.
    const QPoint pos = page.RcPage()->mapFromGlobal(e.globalPosition().toPoint());
    if (e.type() == QEvent::MouseMove) {
        RowCommandsMouseMove(page, pos);
    } else if (e.type() == QEvent::MouseButtonPress && e.button() == Qt::LeftButton) {
        RowCommandsLButtonDown(page, pos);
    }
}

}  // namespace

// --- Port arithmetic ----------------------------------------------------------

int32_t ShiftedPort(int32_t p, int n, int dir) {
    // For example, p 65530 with n 10 and dir 1 gives 65540, clamped to 65535, and p 3 with n 5 and
    // dir -1 gives -2, clamped to 1. The 64-bit sum cannot overflow for any int n.
    const int64_t v = static_cast<int64_t>(p) + (dir > 0 ? 1 : -1) * static_cast<int64_t>(n);
    if (v > kHighestPort) return kHighestPort;
    if (v < kLowestPort) return kLowestPort;
    return static_cast<int32_t>(v);
}

std::array<int32_t, kRowCommandRows> PortsAfterShift(const std::array<int32_t, kRowCommandRows>& ports,
                                                     const std::array<int32_t, kRowCommandRows>& protocols,
                                                     int protocol, int dir) {
    std::array<int32_t, kRowCommandRows> out = ports;
    int first = -1;
    int n = 0;
    for (int r = 0; r < kRowCommandRows; ++r) {
        // The first matching row is the base and keeps its port. With protocol -1, row r moves r
        // steps from row #01, so a base of 5000 gives 5001, 5002 and so on. With a protocol, the
        // k-th further row of it moves k steps, so rows of other protocols leave no gaps.
        if (protocol >= 0 && protocols[r] != protocol) continue;
        if (first < 0) {
            first = r;
            continue;
        }
        out[r] = ShiftedPort(ports[first], protocol >= 0 ? ++n : r, dir);
    }
    return out;
}

// --- The commands -------------------------------------------------------------

void CopyAddressToAll(RowCommandsPage& page) {
    // Row #01's address and description go to each non-running row. When row #01 is IPv6, each
    // such row is also offered the smaller data size through dialog 268. The Yes All and No All
    // answers are cleared after the loop, so they hold for this one command only.
    if (EveryRowRuns(page)) return;
    // The receiver page turns auto-completion off before the loop, the sender page only before the
    // reload; either way it is restored after the validating reload.
    if (page.RcIsReceiver()) SetAutoComplete(false);
    const CnxParameters& first = page.RcRecord(0);
    const nv::ACEditRowData& firstState = page.RcRowState(0);
    for (int r = 1; r < kRowCommandRows; ++r) {
        if (page.RcRowRuns(r)) continue;
        CnxParameters& row = page.RcRecord(r);
        nv::CopyToField(row.Address, nv::FieldText(first.Address));
        nv::CopyToField(page.RcRowState(r).m_szDescription, nv::FieldText(firstState.m_szDescription));
        if (first.IsIPv6) ProposeIPv6PacketSize(row, false, r);
    }
    g_IPv6SizeYesAll = 0;
    g_IPv6SizeNoAll = 0;
    if (!page.RcIsReceiver()) SetAutoComplete(false);
    page.RcReloadValidating();
    RestoreAutoComplete();
}

namespace {

void ApplyPorts(RowCommandsPage& page, int protocol, int dir) {
    // All ports and protocols are read first, so every shift is computed from the values as they
    // were before the command.
    if (EveryRowRuns(page)) return;
    std::array<int32_t, kRowCommandRows> ports{};
    std::array<int32_t, kRowCommandRows> protocols{};
    for (int r = 0; r < kRowCommandRows; ++r) {
        ports[r] = page.RcRecord(r).Port;
        protocols[r] = page.RcRecord(r).Protocol;
    }
    const auto shifted = PortsAfterShift(ports, protocols, protocol, dir);
    // For all ports, row #01 is the base and is skipped. Every other non-running row gets its
    // result, which is unchanged for rows of other protocols. Only the rows that
    // RcChecksAllPortFields selects are shown again and range-checked through a simulated focus
    // loss.
    const bool all = protocol < 0 || page.RcChecksAllPortFields();
    for (int r = 0; r < kRowCommandRows; ++r) {
        if ((protocol < 0 && r == 0) || page.RcRowRuns(r)) continue;
        page.RcRecord(r).Port = shifted[r];
        if (!all && protocols[r] != protocol) continue;
        page.RcShowPort(r);
        if (CMyEdit* field = page.RcPortField(r)) field->OnKillFocus(nullptr);
    }
    page.RcReloadSkippingValidation();
}

}  // namespace

void ShiftAllPorts(RowCommandsPage& page, int dir) { ApplyPorts(page, -1, dir); }

void ShiftProtocolPorts(RowCommandsPage& page, int protocol, int dir) { ApplyPorts(page, protocol, dir); }

void SelectProtocolForAll(RowCommandsPage& page, int protocol) {
    // Running rows keep their protocol; the reload skips validation.
    if (EveryRowRuns(page)) return;
    for (int r = 0; r < kRowCommandRows; ++r)
        if (!page.RcRowRuns(r)) page.RcRecord(r).Protocol = protocol;
    page.RcReloadSkippingValidation();
}

// --- Mouse --------------------------------------------------------------------

QRect HeaderAreaRect(RowCommandsPage& page, int area) {
    QWidget* w = page.RcPage();
    const QRect field = RectInPage(w, page.RcHeaderField(area));
    const QRect arrow = RectInPage(w, page.RcHeaderArrow(area));
    // A header with a missing field or arrow has an empty area and so never contains a point.
    if (field.isEmpty() || arrow.isEmpty()) return QRect();
    return QRect(QPoint(field.left(), field.top()), QPoint(arrow.right(), field.bottom()));
}

int HitRowLabel(RowCommandsPage& page, QPoint pagePos) {
    QWidget* w = page.RcPage();
    const QRect column = RectInPage(w, page.RcRowLabel(0));
    // The point must lie in row #01's label column; the rows are then scanned top to bottom, so
    // the first label spanning y wins.
    if (pagePos.x() < column.left() || pagePos.x() > column.right()) return -1;
    for (int r = 0; r < kRowCommandRows; ++r) {
        const QRect label = RectInPage(w, page.RcRowLabel(r));
        if (pagePos.y() >= label.top() && pagePos.y() <= label.bottom()) return r;
    }
    return -1;
}

bool RowCommandsLButtonDown(RowCommandsPage& page, QPoint pagePos) {
    // When row clicks are taken and the click hit an unpickable row, the press ends without the
    // header check; otherwise a header under the point may still open its menu.
    if (page.RcRowClicksAllowed() && !RowLabelClick(page, pagePos)) return false;
    HeaderMenuClick(page, pagePos);
    return true;
}

void RowCommandsMouseMove(RowCommandsPage& page, QPoint pagePos) {
    // Cursor feedback and highlighting are both off unless the mouse tools are allowed.
    if (!page.RcMouseToolsAllowed()) return;
    CursorFeedback(page, pagePos);
    HeaderHighlight(page, pagePos);
}

QMenu* BuildHeaderMenu(QWidget* parent, ConnectionEditCommands& commands) {
    // ShowHeaderMenu finds the submenus by these object names, which must match its kSubmenus.
    auto* menu = new QMenu(parent);
    menu->setObjectName("IDR_HEADER_MENU");
    QMenu* addresses = menu->addMenu("Addresses");
    addresses->setObjectName("IDM_HEADER_ADDRESSES");
    AddItems(addresses, kEditAddressItems, commands);
    QMenu* port = menu->addMenu("Port");
    port->setObjectName("IDM_HEADER_PORT");
    AddItems(port, kEditPortItems, commands);
    QMenu* protocol = menu->addMenu("Protocol");
    protocol->setObjectName("IDM_HEADER_PROTOCOL");
    AddItems(protocol, kEditProtocolItems, commands);
    return menu;
}

void RegisterRowCommandsPage(int pageKind, RowCommandsPage* page) {
    if (pageKind < 0 || pageKind > 1) return;
    g_pages[pageKind] = page;
    g_pageWidgets[pageKind] = page ? page->RcPage() : nullptr;
    // One forwarder serves both page kinds and is set on every registration. The kind's old leave
    // watcher is deleted first; a null pointer deletes nothing. A new watcher, parented to the
    // page widget, is then installed on the header fields and arrows that exist.
    CMyEdit::SetMouseForwarder(ForwardHeaderMouse);
    delete g_leaveWatches[pageKind];
    if (!page) return;
    auto* watch = new HeaderLeaveWatch(*page);
    for (int area = kAddressesHeader; area <= kProtocolsHeader; ++area)
        for (QWidget* w : {static_cast<QWidget*>(page->RcHeaderField(area)), static_cast<QWidget*>(page->RcHeaderArrow(area))})
            if (w) w->installEventFilter(watch);
    g_leaveWatches[pageKind] = watch;
}

void UnregisterRowCommandsPage(int pageKind, RowCommandsPage* page) {
    // Only the page registered for the kind can unregister it, so a late call from a replaced page
    // leaves its successor in place.
    if (pageKind < 0 || pageKind > 1 || g_pages[pageKind] != page) return;
    g_pages[pageKind] = nullptr;
    g_pageWidgets[pageKind] = nullptr;
    delete g_leaveWatches[pageKind];
}
