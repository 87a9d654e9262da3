#pragma once
// Row handling that the two connection pages (sender parameters, receiver)
// share word for word: the field events of a row, the run of the interface
// dialog, the copy of a row's settings into another row and the wait cursor.
// Everything runs on the GUI thread.
#include <functional>

class CConfigCnx;
class QEvent;
class QObject;
class QWidget;
struct CnxParameters;
struct InterfaceSelection;
namespace nv {
struct ACEditRowData;
}

namespace nv::pages {

// True for Return or Enter pressed in a field.
bool IsEnterKey(const QEvent* event);

// When a field loses the focus, runs `step` once the focus has moved on.
void QueueOnFocusOut(QObject* page, const QEvent* event, std::function<void()> step);

// True when the interface button of an SCTP row is about to show its tooltip:
// such a button shows none.
bool HidesInterfaceTip(const QEvent* event, const CnxParameters& rec);

// Runs the interface dialog of a row over its record and interface block,
// through `hook` where one is set.
int RunInterfaceDialog(int row, CnxParameters& rec, bool addressInvalid, InterfaceSelection& state, QWidget* parent,
                       const std::function<int(CConfigCnx&)>& hook);

// Copies a row's record into another, all but its traffic description, which
// each page copies by its own rule.
void CopyRowRecord(const CnxParameters& from, CnxParameters& to);

// Copies a row's description and interface block into another, but not the
// IPv6 interface index, which stays the target's own.
void CopyRowInterfaces(const nv::ACEditRowData& fromData, nv::ACEditRowData& toData,
                       const InterfaceSelection& fromItf, InterfaceSelection& toItf);

// Shows the wait cursor over the whole program, or takes it away.
void SetWaitCursor(bool wait);

}  // namespace nv::pages
