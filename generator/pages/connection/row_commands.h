#pragma once
// The tools that both connection pages (sender parameters, receiver) carry
// for several rows at once: the twelve row commands (copy row #01's address
// to all rows, shift the ports of all rows or of the rows of one protocol,
// one protocol for all rows), the header menu of each of the three column
// headers with the headers lit under the mouse, and the drag-copy of a row
// (a click on a row label picks the source, a click on another label copies
// the source row into that row).
//
// The algorithms live here once; each page describes itself through
// RowCommandsPage. Everything runs on the GUI thread.
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>

class CArrow;
class CMyEdit;
class ConnectionEditCommands;
class QCursor;
class QMenu;
class QWidget;
struct CnxParameters;
namespace nv {
struct ACEditRowData;
}

inline constexpr int kRowCommandRows = 16;

// The three column headers.
enum HeaderArea { kAddressesHeader = 0, kPortsHeader = 1, kProtocolsHeader = 2 };

// What the commands and the mouse handling need of one connection page.
class RowCommandsPage {
public:
    virtual ~RowCommandsPage() = default;

    virtual QWidget* RcPage() = 0;
    virtual bool RcIsReceiver() const = 0;
    virtual ConnectionEditCommands& RcCommands() = 0;
    virtual CnxParameters& RcRecord(int row) = 0;
    virtual nv::ACEditRowData& RcRowState(int row) = 0;
    virtual QWidget* RcRowLabel(int row) = 0;
    virtual CMyEdit* RcPortField(int row) = 0;
    virtual CMyEdit* RcHeaderField(int area) = 0;
    virtual CArrow* RcHeaderArrow(int area) = 0;
    // Null or a null cursor: that cursor is not shown.
    virtual const QCursor* RcSelectionCursor() = 0;
    virtual const QCursor* RcCopyCursor() = 0;

    // The drag-copy source (row label id, -1 none) and the highlighted
    // header ids (-1 none), kept by the page.
    virtual int& RcDragSource() = 0;
    virtual int* RcHighlightedHeaders() = 0;
    // Row #01's address resolves: the addresses header takes part.
    virtual bool RcFirstRowAddressValid() = 0;
    // Header menus, header highlighting and cursor feedback are offered.
    virtual bool RcMouseToolsAllowed() = 0;
    // Row label clicks (the drag-copy) are taken.
    virtual bool RcRowClicksAllowed() = 0;

    // The page shows the row's port again (its text from the record).
    virtual void RcShowPort(int row) = 0;
    // Range check of the port fields after a protocol's ports moved: the
    // rows of that protocol, or every row.
    virtual bool RcChecksAllPortFields() const = 0;
    // Reload from the record with the row validation skipped.
    virtual void RcReloadSkippingValidation() = 0;
    // Reload after the address copy: every row validated again.
    virtual void RcReloadValidating() = 0;
    // The row belongs to a run (its traffic started and has not ended): the
    // commands leave it as it is.
    virtual bool RcRowRuns(int row) = 0;
    // Drag-copy steps.
    virtual bool RcRefusesTarget(int row) = 0;
    virtual void RcCopyRow(int from, int to) = 0;
    virtual void RcValidateRow(int row) = 0;
    virtual void RcSetInterfaceTip(int row) = 0;
    virtual void RcRowCopied(int row) = 0;
    // The page's colours follow the source and the header highlights.
    virtual void RcRepaint() = 0;
};

// --- Port arithmetic (no widgets) --------------------------------------------

// p moved by n steps up (dir > 0) or down, computed in 64 bits and kept
// within 1..65535.
int32_t ShiftedPort(int32_t p, int n, int dir);

// The ports after "all ports" (protocol -1: from row #01) or "ports of one
// protocol" (from the first row of that protocol; other rows keep theirs).
std::array<int32_t, kRowCommandRows> PortsAfterShift(const std::array<int32_t, kRowCommandRows>& ports,
                                                     const std::array<int32_t, kRowCommandRows>& protocols,
                                                     int protocol, int dir);

// --- The commands -------------------------------------------------------------
// Each command changes only the rows that do not run (RcRowRuns); a running
// row keeps its address, port and protocol until its run has ended.

void CopyAddressToAll(RowCommandsPage& page);
void ShiftAllPorts(RowCommandsPage& page, int dir);
// protocol: 0 TCP, 1 UDP, 3 SCTP.
void ShiftProtocolPorts(RowCommandsPage& page, int protocol, int dir);
void SelectProtocolForAll(RowCommandsPage& page, int protocol);

// --- Mouse --------------------------------------------------------------------

// The areas in page coordinates: a header from its field's left edge to its
// arrow's right edge, over the field's height; a row label's rectangle.
QRect HeaderAreaRect(RowCommandsPage& page, int area);
// The row whose label the point hits (the labels' column, then the first
// row whose label spans y), -1 when none.
int HitRowLabel(RowCommandsPage& page, QPoint pagePos);

// A left-button press at a point of the page. false: the press ends here
// (an unpickable source row), no default processing.
bool RowCommandsLButtonDown(RowCommandsPage& page, QPoint pagePos);
void RowCommandsMouseMove(RowCommandsPage& page, QPoint pagePos);

// Menu 157: the submenus "Addresses", "Port" and "Protocol" whose commands
// call the page's commands. The caller owns the menu.
QMenu* BuildHeaderMenu(QWidget* parent, ConnectionEditCommands& commands);

// The header fields of the pages send their mouse here (page 0: sender
// parameters, 1: receiver); a page registers itself while it exists.
void RegisterRowCommandsPage(int pageKind, RowCommandsPage* page);
void UnregisterRowCommandsPage(int pageKind, RowCommandsPage* page);
