#pragma once
// What the law parameters pane computes and writes, without its widgets:
// reading and printing numbers (never through the locale), the validation of
// the two parameter texts, and the texts of the information area.
#include <cstdint>
#include <string>
#include <string_view>

#include "generator/config/context_record.h"
#include "generator/config/law_rules.h"

namespace nv::lawpane {

// printf's "%<width>.<decimals>f", with '.' as the decimal mark.
inline std::string Fixed(double x, int decimals, int width = 0) {
    return FixedText(x, decimals, width);
}

// A parameter as the edits show it: integer form "%1.0f", decimal form
// "%.8f" without its trailing zeros and point (0.1, 3).
inline std::string FormatParameter(double value, bool integerForm) {
    return FormatLawParameter(value, integerForm);
}

// A text read as a decimal number: its leading number ("." alone, an empty
// or unreadable text give 0).
inline double ReadNumber(std::string_view text) {
    return ReadLawNumber(text);
}
// A text read as an integer: its leading digits, 64-bit, saturated.
int64_t ReadInteger(std::string_view text);

// The markup of a value shown in navy, and of a validation message.
std::string Navy(const std::string& value);
std::string MessageMarkup(const std::string& message);

using Validation = LawValidation;
// The tests of a law kind on the two parameter texts (the rules every law
// is judged by, wherever it comes from).
inline Validation ValidateParameters(int tableKind, int kind, std::string_view text1,
                                     std::string_view text2) {
    return ValidateLawTexts(tableKind, kind, text1, text2);
}

// The calculated range: "From <minimum> to <maximum>" in navy.
std::string RangeMarkup(const LawGenerator& law, int tableKind);

// The information text of a law (minimum, maximum, and per kind the
// probability of a value or the 99.73 % interval).
std::string InformationText(const LawGenerator& law);

// The results of the information lines (texts of the edits as typed).
std::string Line1Result(const LawGenerator& law, std::string_view percent);
std::string Line2Result(const LawGenerator& law, std::string_view value, std::string_view firstParameterText);
std::string Line3Result(const LawGenerator& law, std::string_view bound, std::string_view percent);
std::string Line4Result(const LawGenerator& law, std::string_view bound, std::string_view percent);

// The fixed texts of lines 3 and 4 by kind (Exponential or Pareto).
struct CumulativeTexts {
    const char* line3Start;
    const char* line3Middle;
    const char* line4Middle;
};
CumulativeTexts CumulativeLineTexts(uint32_t kind);

}  // namespace nv::lawpane
