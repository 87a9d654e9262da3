#pragma once
// The lower pane of a part window: the part's execution results. The results
// view (CResultsView) derives from ResultsPane and is made through
// Hooks().MakeResultsPane, which makes it by default; a part window without
// a pane from the hook shows an empty one.
//
// The run control reaches the pane through the virtual calls below, always
// on the GUI thread (the part threads post their lines there).
#include <QWidget>
#include <cstdint>
#include <string>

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

    // Appends one results line: its UTC time in milliseconds since 1970, its
    // text (Windows-1252 bytes), and its error (code 2) or warning (code 1)
    // mark; the list follows it while it shows its last line.
    virtual void AddResultLine(int64_t /*timeMs*/, const std::string& /*text*/, bool /*error*/, bool /*warning*/) {}
    // Empties the results list.
    virtual void ClearResults() {}
    // The busy bar while a run goes on in Run mode.
    virtual void StartProgress() {}
    virtual void StopProgress() {}

private:
    bool resultsFinished_ = false;
};
