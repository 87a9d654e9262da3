/*
 * Gives every benchmark its options, from the environment and then the command line. It provides
 * order statistics over samples and the printed table of figures with each engine/iperf3 ratio.
 * `CheckFigures` turns missing, non-finite or zero values into entries of a `Faults` list, which
 * prints each one as it is added. `Finish` turns that list into the exit status. Numbers in the
 * table are formatted by magnitude through `Number`.
 */
#include "bench/support/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nvbench {
namespace {

// Unset, empty, or not starting with a number gives none; trailing text is ignored, so "3s" reads
// as 3.
std::optional<double> EnvNumber(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(v, &end);
    if (end == v) return std::nullopt;
    return d;
}

// The format follows the magnitude: 12345678 prints "1.235e+07", 1500.4 "1500", 42.123 "42.12",
// 3.14159 "3.1416", 0.0002 "0.0002", and 0 "0.0000".
std::string Number(double v) {
    char b[64];
    double a = std::fabs(v);
    if (a != 0 && (a >= 1e7 || a < 1e-3))
        std::snprintf(b, sizeof b, "%.4g", v);
    else if (a >= 1000)
        std::snprintf(b, sizeof b, "%.0f", v);
    else if (a >= 10)
        std::snprintf(b, sizeof b, "%.2f", v);
    else
        std::snprintf(b, sizeof b, "%.4f", v);
    return b;
}

}  // namespace

Options ParseOptions(int argc, char** argv, double longSeconds, double quickSeconds) {
    Options o;
    // `BENCH_QUICK` can set quick mode on or off, but a `--quick` argument afterwards can only set
    // it on.
    if (auto q = EnvNumber("BENCH_QUICK")) o.quick = *q != 0;
    std::optional<double> runs = EnvNumber("BENCH_RUNS");
    std::optional<double> seconds = EnvNumber("BENCH_SECONDS");
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--quick") == 0 || std::strcmp(a, "quick") == 0)
            o.quick = true;
        else if (std::strncmp(a, "--runs=", 7) == 0)
            runs = std::strtod(a + 7, nullptr);
        else if (std::strncmp(a, "--seconds=", 10) == 0)
            seconds = std::strtod(a + 10, nullptr);
        else
            std::fprintf(stderr, "ignored argument: %s\n", a);
    }
    // The defaults are chosen after all sources are read, so they follow the final quick setting.
    o.runs = o.quick ? 1 : 5;
    o.seconds = o.quick ? quickSeconds : longSeconds;
    // A run count below 1 or a length of 0 or less keeps the default; a fractional count is
    // truncated, so 2.7 gives 2 runs.
    if (runs && *runs >= 1) o.runs = static_cast<int>(*runs);
    if (seconds && *seconds > 0) o.seconds = *seconds;
    return o;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    // An even count averages the two middle values: {1, 3, 5, 7} gives 4.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::optional<double> MedianOrNone(const std::vector<double>& v) {
    if (v.empty()) return std::nullopt;
    return Median(v);
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // The small allowance keeps 99.9% of 1,000 at rank 999 despite rounding.
    double rank = std::ceil(p / 100.0 * static_cast<double>(v.size()) - 1e-9);
    std::size_t k = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
    // A p above 100 is clamped to the largest value.
    return v[std::min(k, v.size() - 1)];
}

std::optional<double> Scaled(std::optional<double> v, double factor) {
    if (!v) return std::nullopt;
    return *v * factor;
}

std::optional<double> Ratio(const Figure& f) {
    if (!f.engine || !f.reference || *f.reference == 0) return std::nullopt;
    return *f.engine / *f.reference;
}

void Faults::Add(const std::string& why) {
    list_.push_back(why);
    // Standard output is flushed first so the fault appears after the output already printed, not
    // before it.
    std::fflush(stdout);
    std::fprintf(stderr, "FAULT: %s\n", why.c_str());
    std::fflush(stderr);
}

// Returns 1 and repeats every fault when there is at least one; 0 otherwise.
int Faults::Finish(const std::string& program) const {
    if (list_.empty()) return 0;
    std::fflush(stdout);
    std::fprintf(stderr, "\n%s failed: its figures do not measure what they name:\n", program.c_str());
    for (const std::string& why : list_) std::fprintf(stderr, "  %s\n", why.c_str());
    std::fflush(stderr);
    return 1;
}

namespace {

// Why one side's value of a figure cannot stand, or empty.
std::string ValueFault(const std::optional<double>& v, bool zeroAllowed) {
    if (!v) return "missing (every run failed)";
    if (!std::isfinite(*v)) return "not a number";
    if (*v == 0 && !zeroAllowed) return "0 (nothing was measured)";
    return {};
}

}  // namespace

// The two sides are checked separately, so one figure can add two faults.
void CheckFigures(const std::vector<Figure>& figures, Faults* faults) {
    for (const Figure& f : figures) {
        const std::string e = ValueFault(f.engine, f.zeroAllowed);
        if (!e.empty()) faults->Add("figure \"" + f.name + "\": engine " + e);
        const std::string r = ValueFault(f.reference, f.zeroAllowed);
        if (!r.empty()) faults->Add("figure \"" + f.name + "\": iperf3 " + r);
    }
}

std::string FiguresTable(const std::string& title, const std::vector<Figure>& figures) {
    std::string out = "\n" + title + "\n";
    char line[512];
    // Lines longer than the 512-byte buffer are cut short by `snprintf`, and a name longer than 62
    // characters pushes its row's columns to the right.
    std::snprintf(line, sizeof line, "  %-62s %14s %14s %9s  %s\n", "figure", "engine", "iperf3", "ratio",
                  "goal");
    out += line;
    std::string notMet;
    for (const Figure& f : figures) {
        std::string name = f.name + (f.unit.empty() ? "" : " [" + f.unit + "]");
        std::string engine = f.engine ? Number(*f.engine) : "-";
        std::string ref = f.reference ? Number(*f.reference) : "-";
        std::optional<double> r = Ratio(f);
        std::string ratio = r ? Number(*r) : "-";
        std::string goal = f.goal;
        // A figure without a goal (`met` none) gets no mark.
        if (f.met) goal += *f.met ? "  (met)" : "  (NOT met)";
        std::snprintf(line, sizeof line, "  %-62s %14s %14s %9s  %s\n", name.c_str(), engine.c_str(),
                      ref.c_str(), ratio.c_str(), goal.c_str());
        out += line;
        // Only unmet goals with a reason are gathered, and they are printed after the whole table.
        if (f.met && !*f.met && !f.reason.empty())
            notMet += "  goal NOT met, " + f.name + " (" + f.goal + "): " + f.reason + "\n";
    }
    return out + notMet;
}

void PrintFigures(const std::string& title, const std::vector<Figure>& figures) {
    std::fputs(FiguresTable(title, figures).c_str(), stdout);
    std::fflush(stdout);
}

void PrintNote(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

}  // namespace nvbench
