#pragma once
// CThroughput: the "Throughput Graphics" tab page. It draws the per-second
// throughput histories as curves on a black plot (the total sent and
// received, or chosen connections of one side, or their sum) and writes
// every choice made on it into the live context record at once.
//
// The main dialog creates it, calls RefreshFromContext after start-up, File
// New and every context load, OnSettingsChanged after the general parameters
// dialog, and RedrawGraph(false) once per graph step from its timer after
// storing the second's history sample. Everything runs on the GUI thread.
#include <QDialog>
#include <array>
#include <cstdint>
#include <utility>

class CGradientProgressCtrl;
class CMyEdit;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace nv::graph {
class PlotWidget;
class SwatchWidget;
}  // namespace nv::graph

class CThroughput : public QDialog {
    Q_OBJECT
public:
    explicit CThroughput(QWidget* parent = nullptr);
    ~CThroughput() override;

    // Plot height H and width W of the graph area (stored at each paint).
    int m_nGraphHeight = 0;
    int m_nGraphWidth = 0;

    // Calls of the main dialog.
    void RefreshFromContext();
    void OnSettingsChanged();
    // Repaints the plot and shows the scenario notice and busy bar exactly
    // while a scenario runs. erase has no effect here: the plot is always
    // painted whole.
    void RedrawGraph(bool erase);

    // Handlers of the page's controls, callable on their own.
    void OnKillFocusRefresh();
    void OnKillFocusMin();
    void OnKillFocusMax();
    void OnScale10M();
    void OnScale100M();
    void OnScale1G();
    void OnScale10G();
    void OnUserDefinedScale();
    void OnSideBoth();
    void OnSideSender();
    void OnSideReceiver();
    void OnTx();
    void OnRx();
    void ToggleCnx(int row);
    void OnSumOfAll();
    void OnResetDisplay();
    virtual void OnHelp();
    // One step of the busy bar (timer 3): + 1, from 100 back to 0.
    void OnTimer();

    void UpdateScaleLabels();
    // A value in kb/s (Kib/s) as a number and unit word of the current unit
    // system, as the user-defined scale's labels show it.
    static std::pair<double, const char*> ScaleValue(double kbps);
    // The current side's 16 selection bytes (side 0's for any side but 1 and 2).
    uint8_t* GetCnxSelection();
    void UpdateCnxCheck(int row);
    void EnableCnxChecks(bool enable);
    void EnableTxRxSum(bool enable);
    void UncheckSideButtons();

    // The plot rectangle G in page coordinates.
    QRect GraphRect() const;
    // The graph area widget (for pictures of the plot alone).
    QWidget* GraphArea() const;
    QTimer* BusyTimer() const { return busyTimer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void accept() override {}  // Enter closes nothing
    void reject() override {}  // Escape closes nothing

private:
    void CreateControls();
    void CreatePlotColumn();
    void CreateLegendColumn();
    void CreateDisplayGroup();
    void CreateLinkGroup();
    void CreateSideGroup();
    void ConnectHandlers();
    void SetFixedScale(int32_t scale);
    void SelectSide(int side);  // Sender (1) or Receiver (2)
    void CheckSideButton(int side);
    void SetCaptionsForUnit(int usedUnit);
    void ConfigureFields();
    // The refresh, minimum and maximum fields' apply step; returns whether
    // the value was accepted.
    bool ApplyBound(bool minimum);
    void MarkBound(CMyEdit* field, bool accepted);

    QLabel* scaleLabels_[6] = {};
    QLabel* timeUnit_ = nullptr;
    nv::graph::PlotWidget* plot_ = nullptr;
    QLabel* totalTx_ = nullptr;
    QLabel* totalRx_ = nullptr;
    nv::graph::SwatchWidget* totalTxSwatch_ = nullptr;
    nv::graph::SwatchWidget* totalRxSwatch_ = nullptr;
    std::array<QWidget*, 16> cnxBack_{};
    std::array<QCheckBox*, 16> cnxChecks_{};
    std::array<nv::graph::SwatchWidget*, 16> cnxSwatches_{};
    QGroupBox* displayGroup_ = nullptr;
    CMyEdit* refreshEdit_ = nullptr;
    QPushButton* resetDisplay_ = nullptr;
    QPushButton* help_ = nullptr;
    QGroupBox* linkGroup_ = nullptr;
    QRadioButton* scaleButtons_[5] = {};  // 10M, 100M, 1G, 10G, user-defined
    QButtonGroup* scaleGroup_ = nullptr;
    QLabel* minCaption_ = nullptr;
    QLabel* maxCaption_ = nullptr;
    CMyEdit* minEdit_ = nullptr;
    CMyEdit* maxEdit_ = nullptr;
    QGroupBox* sideGroup_ = nullptr;
    QRadioButton* sideButtons_[3] = {};  // Sender+Receiver, Sender, Receiver
    QButtonGroup* sideButtonGroup_ = nullptr;
    QRadioButton* txButton_ = nullptr;
    QRadioButton* rxButton_ = nullptr;
    QButtonGroup* directionGroup_ = nullptr;
    QCheckBox* sumAll_ = nullptr;
    QLabel* notice_ = nullptr;
    CGradientProgressCtrl* busyBar_ = nullptr;
    QTimer* busyTimer_ = nullptr;
};

// The page (null before the main dialog made it and after it went).
extern CThroughput* pCThroughput;
