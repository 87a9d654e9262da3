#pragma once
// The lower pane of a part window: the part's execution results. The results
// view of the execution side derives from ResultsPane and is made through
// Hooks().MakeResultsPane; without it a part window shows an empty pane.
#include <QWidget>

class ResultsPane : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~ResultsPane() override;
    // Number of results lines the part holds.
    virtual int ResultLineCount() const { return 0; }
    // The part's results are complete (its thread ended normally).
    virtual bool ResultsFinished() const { return resultsFinished_; }
    virtual void SetResultsFinished(bool on) { resultsFinished_ = on; }
    // Repaints the lines (the time reference changed).
    virtual void RedrawResults() { update(); }

private:
    bool resultsFinished_ = false;
};
