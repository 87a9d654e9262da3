/*
 * Computes the HTML texts of the law parameters pane's information area: a law's minimum and
 * maximum, the probability of one value, and the parameter that gives a chosen cumulative
 * frequency. Each line function reads the edits' texts as typed and decides whether its result can
 * be computed; when it cannot, it writes N/A in navy. Numbers go through the fixed and grouped
 * formatters, not through the locale.
 */
#include "generator/parameters/law_pane_texts.h"

#include <cmath>
#include <limits>

#include "generator/engine/laws/law_draws.h"
#include "generator/format/value_text.h"

namespace nv::lawpane {

namespace {

const std::string kNotAvailable = "N/A";

// "< 0.0001%" below that, else "%2.4f%".
std::string Percent(double p) {
    // 0.00005 gives "< 0.0001%"; 12.5 gives "12.5000%".
    if (p < 0.0001) return "< 0.0001%";
    return Fixed(p, 4, 2) + "%";
}

bool IsExponential(const LawGenerator& law) { return law.Type == LAW_EXPONENTIAL; }

// The limits and figures of the information area are written as every
// figure the program shows people: grouped, never in exponent form.
std::string MinimumAndMaximum(const LawGenerator& law, const char* colon) {
    return std::string("The minimum value is") + colon + " " + Navy(GroupedText(double(GetLawMinimum(law)))) +
           "<br>The maximum value is" + colon + " " + Navy(GroupedText(double(GetLawMaximum(law))));
}

// The result text of line 3 or 4 from its parameter, or N/A.
std::string ParameterResult(const LawGenerator& law, bool available, double value) {
    // Exponential laws name their parameter lambda and Pareto laws beta; the value is printed with
    // seven decimals.
    return std::string(IsExponential(law) ? "lambda equal to: " : "beta equal to: ") +
           Navy(available ? Fixed(value, 7, 2) : kNotAvailable);
}

}  // namespace

int64_t ReadInteger(std::string_view text) {
    int64_t v = 0;
    for (char c : text) {
        // Reading stops at the first non-digit, so "12a" gives 12 and "-3" gives 0; the result is
        // never negative.
        if (c < '0' || c > '9') break;
        const int d = c - '0';
        // The check comes before the multiplication, so a value that would pass the int64 maximum
        // returns that maximum instead of wrapping.
        if (v > (std::numeric_limits<int64_t>::max() - d) / 10) return std::numeric_limits<int64_t>::max();
        v = v * 10 + d;
    }
    return v;
}

std::string Navy(const std::string& value) { return "<FONT COLOR=\"Navy\"><b>" + value + "</b></FONT>"; }

std::string MessageMarkup(const std::string& message) {
    return "<FONT COLOR=\"OrangeRed\">" + message + "</b></FONT>";
}

std::string RangeMarkup(const LawGenerator& law, int tableKind) {
    return "<FONT COLOR=\"Navy\"><b>From " + LawSpanText(law, tableKind, CurrentUsedUnit()) + "</b></FONT>";
}

std::string InformationText(const LawGenerator& law) {
    switch (law.Type) {
        case LAW_UNIFORM: {
            // A=1 and B=11 give p=10, shown as "10.0000%"; when B equals A+1, N/A is shown
            // instead.
            const double p = 100 / (law.B - law.A);
            const std::string value = law.B == law.A + 1 ? kNotAvailable : Percent(p);
            return MinimumAndMaximum(law, "") +
                   "<br>The probability of each value between Alpha and Beta is around: " + Navy(value) +
                   ".<br>If not between Alpha and Beta, the probability of a value is null";
        }
        case LAW_GAUSS:
            // A is the average and B the standard deviation, so A=10 and B=1 give [7;13].
            return MinimumAndMaximum(law, ":") + "<br>99.73% of the values are included in " +
                   Navy("[" + GroupedText(law.A - 3 * law.B) + ";" + GroupedText(law.A + 3 * law.B) + "]");
        case LAW_EXPONENTIAL:
        case LAW_PARETO:
            return MinimumAndMaximum(law, ":");
        default:
            return {};
    }
}

std::string Line1Result(const LawGenerator& law, std::string_view percent) {
    const double x = ReadNumber(percent);
    std::string value = kNotAvailable;
    // The percentage must lie in (0, 100]; an empty text reads as 0 and therefore gives N/A.
    if (!percent.empty() && x > 0 && x <= 100) {
        // Exponential: -ln(x/100)/A, so x=50 and A=0.1 give about 6.93. Pareto:
        // A/exp(ln(x/100)/B), so x=50, A=10 and B=3 give about 12.6.
        double v = IsExponential(law) ? -std::log(x / 100) / law.A : law.A / std::exp(std::log(x / 100) / law.B);
        // An infinite result is clamped to the largest double before it is grouped.
        if (v > std::numeric_limits<double>::max()) v = std::numeric_limits<double>::max();
        value = GroupedText(v);
    }
    return "% of generated values are sitted after the value: " + Navy(value);
}

std::string Line2Result(const LawGenerator& law, std::string_view value, std::string_view firstParameterText) {
    const int64_t c = ReadInteger(value);
    const uint64_t lo = GetLawMinimum(law), hi = GetLawMaximum(law);
    // The value must lie between the law's minimum and maximum; ReadInteger never returns a
    // negative value, so the unsigned cast keeps the order.
    bool available = !value.empty() && uint64_t(c) <= hi && uint64_t(c) >= lo;
    // A Pareto value must also be nonzero and at least the first parameter as typed.
    if (law.Type == LAW_PARETO && (c == 0 || c < ReadInteger(firstParameterText))) available = false;
    double p = 0;
    if (available) {
        const double x = double(c);
        if (law.Type == LAW_GAUSS) p = 100 * GaussValueDensity(law.A, law.B, 1, x);
        if (law.Type == LAW_EXPONENTIAL) p = 100 * ExponentialValueProbability(law.A, 1, x);
        if (law.Type == LAW_PARETO) p = 100 * ParetoValueProbability(law.B, law.A, 1, x);
    }
    const char* lead = law.Type == LAW_GAUSS         ? "is around: "
                       : law.Type == LAW_EXPONENTIAL ? "(> 0) is around: "
                                                     : "(integer >= <b>a</b>) is around: ";
    return lead + Navy(available ? Percent(p) : kNotAvailable);
}

std::string Line3Result(const LawGenerator& law, std::string_view bound, std::string_view percent) {
    const int64_t n = ReadInteger(bound);
    const double y = ReadNumber(percent);
    bool available = !bound.empty() && !percent.empty() && y <= 100;
    // Exponential needs a bound above 0; Pareto needs a bound above a.
    if (IsExponential(law) ? n == 0 : law.A >= double(n)) available = false;
    double v = 0;
    // From 0 to n holding y%: for Exponential, lambda = -ln(1-y/100)/(n+0.5), so n=10 and y=50
    // give about 0.0660. For Pareto, beta = ln(1-y/100)/ln(A/(n+0.5)).
    if (available)
        v = IsExponential(law) ? -std::log(1 - y / 100) / (double(n) + 0.5)
                               : std::log(1 - y / 100) / std::log(law.A / (double(n) + 0.5));
    return ParameterResult(law, available, v);
}

std::string Line4Result(const LawGenerator& law, std::string_view bound, std::string_view percent) {
    const int64_t n = ReadInteger(bound);
    const double y = ReadNumber(percent);
    bool available = !bound.empty() && !percent.empty() && y <= 100;
    if (IsExponential(law) ? n == 0 : law.A >= double(n)) available = false;
    double v = 0;
    // From n to infinity holding y%: for Exponential, lambda = -ln(y/100)/(n-0.5), so n=10 and
    // y=50 give about 0.0730.
    if (available)
        v = IsExponential(law) ? -std::log(y / 100) / (double(n) - 0.5)
                               : std::log(y / 100) / std::log(law.A / (double(n) - 0.5));
    return ParameterResult(law, available, v);
}

CumulativeTexts CumulativeLineTexts(uint32_t kind) {
    // Pareto values start at a, so its lines name a where the other kinds name 0.
    if (kind == LAW_PARETO)
        return {"from <b>a</b> to", "(integer > <b>a</b>) equal to", "(integer > <b>a</b>) to infinity equal to"};
    return {"from </b>0</b> to", "(integer > 0) equal to", "(integer > 0) to infinity equal to"};
}

}  // namespace nv::lawpane
