#pragma once
// What the sender parameters page changes on the sender statistics page: the
// refreshes and the mode's look of the Start buttons. The statistics page
// side implements it; without one the page changes nothing there. GUI thread.
class SenderStatsView {
public:
    virtual ~SenderStatsView() = default;
    virtual void RefreshCnx(int row) = 0;
    virtual void RefreshAllCnx(bool force) = 0;
    // The mode's look of row's Start button, the brace and the two mode
    // labels: unitary and ready, Start shown and enabled; unitary and not
    // ready, Start shown but disabled; automatic, Start hidden, the brace and
    // "Automatic Mode" shown instead of "Unitary Mode".
    virtual void ShowRowMode(int row, bool unitary, bool ready) = 0;
    // "Start All Connections" enabled.
    virtual void EnableStartAll() = 0;
    // Row's Start button disabled (its destination was emptied).
    virtual void DisableStartButton(int row) = 0;
    // The destination list repaints (a port changed).
    virtual void InvalidateAddressList() = 0;
};
