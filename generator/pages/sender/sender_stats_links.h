#pragma once
// What the sender statistics page asks of its neighbours: the sender
// parameters page, the main dialog and the export parameters dialog. Each
// neighbour implements its interface and hands it to the page; without one
// the page does nothing on that side. All calls come on the GUI thread,
// except IsRowOn, which the automatic starter reads from its own thread.
#include <string>

struct ExportParameters;
class QWidget;

// The sender parameters page as the statistics page uses it.
class SenderParametersLink {
public:
    virtual ~SenderParametersLink() = default;
    // While marked, texts set into row's destination edit open no
    // suggestion list.
    virtual void MarkNoSuggestion(int row, bool mark) = 0;
    // RefreshCnxInterface of the row (nothing for the interface "Undefined").
    virtual void RefreshCnxInterface(int row) = 0;
    virtual void ValidateRow(int row, bool force) = 0;
    // Whether the row's last judgement found its destination unusable (a
    // name that did not resolve): such a row does not start.
    virtual bool IsAddressInvalid(int /*row*/) const { return false; }
    virtual void EnableRow(int row, bool enable) = 0;
    // CSenderParameters::m_bDragCopyAllowed.
    virtual void SetDragCopyAllowed(bool allowed) = 0;
    // The "Unitary Mode" and "Automatic Mode" radios (1700, 1701).
    virtual void EnableModeRadios(bool enable) = 0;
    // The automatic parameters button (1388).
    virtual void EnableAutomaticParameters(bool enable) = 0;
    // CSenderParameters::ApplyMode.
    virtual void ApplyMode(bool unitary) = 0;
    // The row's On/Off choice of the automatic mode. Any thread: answered
    // from a mirror the page keeps, never from a widget.
    virtual bool IsRowOn(int row) const = 0;
    // The row's description (its tooltip), Windows-1252.
    virtual std::string RowDescription(int row) const = 0;
    // The page's wait cursor (shown once the page has loaded its rows).
    virtual void SetWaitCursor(bool wait) = 0;
};

// The main dialog as the statistics page uses it.
class SenderStatsHost {
public:
    virtual ~SenderStatsHost() = default;
    // EnableSenderStatsGroup and its flag m_bSenderGroupEnabled.
    virtual void EnableSenderStatsGroup(bool enable) = 0;
    virtual bool IsSenderStatsGroupEnabled() const = 0;
    // CxSkinButton::m_bBusy of the main Start button.
    virtual void SetStartBusy(bool busy) = 0;
    // CAutoSenderStats::UpdateRow of the read-only page (while a scenario runs).
    virtual void UpdateScenarioRow(int row) = 0;
    // The page has refreshed a row: the totals follow.
    virtual void RowsRefreshed() {}
};

// The export parameters dialog: runs modally on the block, true after OK
// (the block is rewritten then).
class ExportDialogRunner {
public:
    virtual ~ExportDialogRunner() = default;
    virtual bool Run(ExportParameters& block, QWidget* parent) = 0;
};
