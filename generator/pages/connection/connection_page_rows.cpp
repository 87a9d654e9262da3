/*
 * Helpers the two connection pages share for a row's field events, for running the interface
 * dialog and for copying one row's settings into another. Each is a free function that works only
 * on the events, records and widgets passed to it and keeps no state of its own, so the calls can
 * come in any order.
 */
#include "generator/pages/connection/connection_page_rows.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <cstring>

#include "generator/config/context_record.h"
#include "generator/controls/ac_edit.h"
#include "generator/engine/interfaces.h"
#include "generator/pages/connection/config_cnx.h"

namespace nv::pages {

namespace {

// Both arrays share the same N, so whole fields copy byte for byte and a size mismatch fails to
// compile.
template <class T, std::size_t N>
void CopyField(T (&to)[N], const T (&from)[N]) {
    std::memcpy(to, from, sizeof to);
}

}  // namespace

bool IsEnterKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void QueueOnFocusOut(QObject* page, const QEvent* event, std::function<void()> step) {
    if (event->type() != QEvent::FocusOut) return;
    // A queued call runs only after the current event has been handled, so `step` sees the widget
    // that now has the focus.
    QMetaObject::invokeMethod(page, std::move(step), Qt::QueuedConnection);
}

bool HidesInterfaceTip(const QEvent* event, const CnxParameters& rec) {
    return event->type() == QEvent::ToolTip && rec.Protocol == nv::kProtocolSctp;
}

int RunInterfaceDialog(int row, CnxParameters& rec, bool addressInvalid, InterfaceSelection& state, QWidget* parent,
                       const std::function<int(CConfigCnx&)>& hook) {
    CConfigCnx dlg(row, parent);
    // The row pointers are set before exec() or OnInitDialog(), because the dialog fills itself
    // from them.
    dlg.m_pRow = &rec;
    dlg.m_bRowAddressInvalid = addressInvalid ? 1 : 0;
    dlg.m_pRowState = &state;
    if (!hook) return dlg.exec();
    // With a hook exec() never runs, so the dialog must be filled here before the hook answers for
    // it.
    dlg.OnInitDialog();
    return hook(dlg);
}

void CopyRowRecord(const CnxParameters& s, CnxParameters& t) {
    // Generator and any other field not listed here keep the target's own values.
    CopyField(t.Address, s.Address);
    t.IpVersion = s.IpVersion;
    CopyField(t.Interface, s.Interface);
    t.Port = s.Port;
    t.Protocol = s.Protocol;
    CopyField(t.DataFileName, s.DataFileName);
    t.UseSourcePort = s.UseSourcePort;
    t.SourcePort = s.SourcePort;
    t.IsIPv6 = s.IsIPv6;
    t.IsMulticast = s.IsMulticast;
    t.IsBroadcast = s.IsBroadcast;
    t.SenderOff = s.SenderOff;
    t.WorkingMode = s.WorkingMode;
    t.MulticastDestination = s.MulticastDestination;
}

void CopyRowInterfaces(const nv::ACEditRowData& sd, nv::ACEditRowData& td, const InterfaceSelection& si,
                       InterfaceSelection& ti) {
    CopyField(td.m_szDescription, sd.m_szDescription);
    td.m_InterfaceIPv4 = sd.m_InterfaceIPv4;
    CopyField(td.m_InterfaceIPv6, sd.m_InterfaceIPv6);
    CopyField(td.m_InterfaceIPv6Multicast, sd.m_InterfaceIPv6Multicast);
    CopyField(td.m_ZoneIndices, sd.m_ZoneIndices);
    ti.Ipv4Address = si.Ipv4Address;
    CopyField(ti.Ipv6Address, si.Ipv6Address);
    CopyField(ti.Ipv6Multicast, si.Ipv6Multicast);
    CopyField(ti.ZoneIndices, si.ZoneIndices);
}

void SetWaitCursor(bool wait) {
    // Each true pushes one override cursor onto Qt's stack. A false with none pushed does nothing,
    // so a stray false is harmless.
    if (wait) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace nv::pages
