#pragma once
// What every benchmark shares: its options (quick mode, runs, seconds), the
// order statistics of a set of samples, and the table of figures printed at
// the end with the ratio of each figure against its reference.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nvbench {

struct Options {
    bool quick = false;   // one short run of each case (CI)
    int runs = 5;         // runs of each case; the figures are their medians
    double seconds = 5;   // length of one run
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

// One printed figure: the engine's value, the reference's value measured in
// the same run (none when the figure has no reference), the goal in words
// and whether it was met (none when there is no goal).
struct Figure {
    std::string name;
    std::string unit;
    double engine = 0;
    std::optional<double> reference;
    std::string goal;
    std::optional<bool> met;
};

// engine / reference, or none when the reference is missing or zero.
std::optional<double> Ratio(const Figure& f);

// Prints the figures as an aligned table under a title.
void PrintFigures(const std::string& title, const std::vector<Figure>& figures);

// A line of context printed before the figures ("runs", "seconds", ...).
void PrintNote(const std::string& text);

}  // namespace nvbench
