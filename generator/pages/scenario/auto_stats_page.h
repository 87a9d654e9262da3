#pragma once
// What the two read-only pages of scenario mode share: the red notice, the
// busy bar that sweeps every 5 seconds (50 ms steps, 100 wraps to 0), the 16
// row labels with one tooltip each, the statistics list with its column
// headings, and the read-only number fields. Enter and Escape do nothing.
// GUI thread only.
#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "platform/ui/dialog_units.h"

class AutoPagesSource;
class CGradientProgressCtrl;
class CMyEdit;
class CMyListCtrl;
class CMyListCtrl2;
class QGroupBox;
class QLabel;
class QTimer;

class AutoStatsPage : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRows = 16;
    // Width in pixels; the rows' columns are laid out in pixels from the
    // left, as the companion lists draw their separators in pixels.
    static constexpr int kPageWidth = 941;
    static constexpr int kLabelX = 6, kLabelW = 90;
    static constexpr int kRowsX = kLabelX + kLabelW + 4;

    // Where the rows' texts and marks come from (not owned; null: the
    // context record's own values).
    void SetSource(const AutoPagesSource* source) { source_ = source; }

    // One step of the busy bar (the page's timer).
    virtual void OnTimer();

    CGradientProgressCtrl* BusyBar() const { return busy_; }
    QTimer* BusyTimer() const { return timer_; }
    CMyListCtrl* StatsList() const { return list_; }
    QLabel* RowLabel(int r) const { return labels_[static_cast<std::size_t>(r)]; }
    QLabel* Notice() const { return notice_; }

protected:
    AutoStatsPage(int dialogId, const char* name, QWidget* parent);

    void accept() override {}  // Enter closes nothing
    void reject() override {}  // Escape closes nothing

    const AutoPagesSource& Source() const;
    const nv::DialogUnits& Du() const { return du_; }

    // Construction steps.
    QLabel* AddLabel(int id, const QString& name, const QString& text, QRect r, uint32_t colour);
    QGroupBox* AddGroup(int id, const char* name, const QString& text, QRect r);
    CMyEdit* AddField(int id, const QString& name, QRect r);
    // A screen reader names each field of row r by its column and row.
    static void NameRowFields(std::initializer_list<std::pair<QWidget*, const char*>> fields, int r);
    CMyListCtrl2* AddStripes(int id, const char* name, QRect r);
    void AddNotice(int id, int busyId);
    void AddRowLabels(int firstId, const char* prefix);
    void AddStatsList(bool sender, int listId, int firstHeadingId, const char* headingPrefix, QRect r);
    // The band of row r of the lists, in page pixels.
    QRect Band(int r, int x, int w) const;
    // The rest of the initialisation: the busy timer with its id, the bar's
    // range, the list's columns and the companion lists' rows.
    void InitPage(int timerId);

    static void ShowText(CMyEdit* field, const QString& text);
    void SetRowTip(int r, const char* description);

    int listTop_ = 0;
    int band_ = 0;

private:
    nv::DialogUnits du_;
    const AutoPagesSource* source_ = nullptr;
    QLabel* notice_ = nullptr;
    CGradientProgressCtrl* busy_ = nullptr;
    QTimer* timer_ = nullptr;
    CMyListCtrl* list_ = nullptr;
    std::array<QLabel*, kRows> labels_{};
    std::array<CMyListCtrl2*, 2> companions_{};
};
