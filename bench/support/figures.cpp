#include "bench/support/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nvbench {
namespace {

std::optional<double> EnvNumber(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(v, &end);
    if (end == v) return std::nullopt;
    return d;
}

std::string Number(double v) {
    char b[64];
    double a = std::fabs(v);
    if (a != 0 && (a >= 1e7 || a < 1e-3)) std::snprintf(b, sizeof b, "%.4g", v);
    else if (a >= 1000) std::snprintf(b, sizeof b, "%.0f", v);
    else if (a >= 10) std::snprintf(b, sizeof b, "%.2f", v);
    else std::snprintf(b, sizeof b, "%.4f", v);
    return b;
}

}  // namespace

Options ParseOptions(int argc, char** argv, double longSeconds, double quickSeconds) {
    Options o;
    if (auto q = EnvNumber("BENCH_QUICK")) o.quick = *q != 0;
    std::optional<double> runs = EnvNumber("BENCH_RUNS");
    std::optional<double> seconds = EnvNumber("BENCH_SECONDS");
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--quick") == 0 || std::strcmp(a, "quick") == 0) o.quick = true;
        else if (std::strncmp(a, "--runs=", 7) == 0) runs = std::strtod(a + 7, nullptr);
        else if (std::strncmp(a, "--seconds=", 10) == 0) seconds = std::strtod(a + 10, nullptr);
        else std::fprintf(stderr, "ignored argument: %s\n", a);
    }
    o.runs = o.quick ? 1 : 5;
    o.seconds = o.quick ? quickSeconds : longSeconds;
    if (runs && *runs >= 1) o.runs = static_cast<int>(*runs);
    if (seconds && *seconds > 0) o.seconds = *seconds;
    return o;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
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
    return v[std::min(k, v.size() - 1)];
}

std::optional<double> Ratio(const Figure& f) {
    if (!f.reference || *f.reference == 0) return std::nullopt;
    return f.engine / *f.reference;
}

void PrintFigures(const std::string& title, const std::vector<Figure>& figures) {
    std::printf("\n%s\n", title.c_str());
    std::printf("  %-44s %14s %14s %9s  %s\n", "figure", "engine", "iperf3", "ratio", "goal");
    for (const Figure& f : figures) {
        std::string name = f.name + (f.unit.empty() ? "" : " [" + f.unit + "]");
        std::string ref = f.reference ? Number(*f.reference) : "-";
        std::optional<double> r = Ratio(f);
        std::string ratio = r ? Number(*r) : "-";
        std::string goal = f.goal;
        if (f.met) goal += *f.met ? "  (met)" : "  (NOT met)";
        std::printf("  %-44s %14s %14s %9s  %s\n", name.c_str(), Number(f.engine).c_str(), ref.c_str(), ratio.c_str(),
                    goal.c_str());
    }
    std::fflush(stdout);
}

void PrintNote(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

}  // namespace nvbench
