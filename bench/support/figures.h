#pragma once
// What every benchmark shares: its options (quick mode, runs, seconds), the
// order statistics of a set of samples, the table of figures printed at the
// end with the ratio of each figure against its reference, and the faults
// that make a benchmark fail instead of printing figures that measure nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nvbench {

struct Options {
    bool quick = false;  // one short run of each case (CI)
    int runs = 5;        // runs of each case; the figures are their medians
    double seconds = 5;  // length of one run
};

// Reads --quick, --runs=N, --seconds=S and the environment (BENCH_QUICK=1,
// BENCH_RUNS, BENCH_SECONDS). longSeconds is the run length of a full run
// and quickSeconds that of a quick one.
Options ParseOptions(int argc, char** argv, double longSeconds, double quickSeconds);

// The median of the values (0 for none).
double Median(std::vector<double> v);

// The median, or none when there are no values (a reference that failed).
std::optional<double> MedianOrNone(const std::vector<double>& v);

// The p-th percentile (0..100) of the values by the nearest-rank rule
// (0 for none). The values need not be sorted.
double Percentile(std::vector<double> v, double p);

// Whether a higher or a lower figure is the better one.
enum class Better { Higher, Lower };

// v times factor, or none when v is none.
std::optional<double> Scaled(std::optional<double> v, double factor);

// One printed figure: the engine's value and the reference's value measured
// in the same run (none when every run of that side failed), the goal in
// words and whether it was met (none when there is no goal). zeroAllowed: 0
// is a measured value (a loss, an error); otherwise 0 means nothing was
// measured. reason: why a goal was not met, in the run's own figures.
struct Figure {
    std::string name;
    std::string unit;
    std::optional<double> engine;
    std::optional<double> reference;
    std::string goal;
    std::optional<bool> met;
    bool zeroAllowed = false;
    std::string reason = {};
};

// engine / reference, or none when either is missing or the reference is 0.
std::optional<double> Ratio(const Figure& f);

// Why the figures of a benchmark cannot stand: a row refused or not started,
// a run that measured nothing, a figure missing or zero. Each is printed as
// it is added.
class Faults {
public:
    void Add(const std::string& why);
    bool empty() const { return list_.empty(); }
    const std::vector<std::string>& list() const { return list_; }
    // The exit status of the benchmark: 0 without faults; otherwise the
    // faults are printed once more, under the program's name, and 1.
    int Finish(const std::string& program) const;

private:
    std::vector<std::string> list_;
};

// Adds a fault for each figure whose engine or reference value is missing,
// not a number, or 0 where 0 means nothing was measured.
void CheckFigures(const std::vector<Figure>& figures, Faults* faults);

// The figures as an aligned table under a title; each goal that was not met
// and has a reason is listed again below it with that reason.
std::string FiguresTable(const std::string& title, const std::vector<Figure>& figures);

// Prints FiguresTable.
void PrintFigures(const std::string& title, const std::vector<Figure>& figures);

// A line of context printed before the figures ("runs", "seconds", ...).
void PrintNote(const std::string& text);

}  // namespace nvbench
