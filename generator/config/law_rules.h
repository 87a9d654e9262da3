#pragma once
// What makes a law entry a law a row can draw from, in one place for the law
// editor, the context load and the start of a row: the parameter forms of
// each law kind, the editor's tests on the parameter texts, and the same
// tests on the values a table holds (shown as the editor shows them). Also
// the renumbering of the law indexes of a context when a table's laws move.
#include <cstdint>
#include <string>
#include <string_view>

#include "generator/config/context_record.h"

namespace nv {

// The two parameters of a law kind as the law editor shows them.
struct LawParameterForm {
    const char* label1;  // "Alpha", "Lambda", ...
    const char* label2;  // "" when the kind has one parameter
    bool decimal1, decimal2;
    bool second;  // the kind has a second parameter
};
// The form of a kind 0..3 (null for another kind).
const LawParameterForm* LawFormOf(int kind);
// Characters a parameter edit holds at most.
inline constexpr int kLawParameterLimit = 15;

// The law kinds a table offers (0 .. n-1): the start time table offers
// Uniform and Exponential only.
bool TableOffersLawKind(int tableKind, uint32_t kind);

// printf's "%<width>.<decimals>f" with '.' as the decimal mark.
std::string FixedText(double x, int decimals, int width = 0);
// A parameter as the edits show it: integer form "%1.0f", decimal form
// "%.8f" without its trailing zeros and point (0.1, 3).
std::string FormatLawParameter(double value, bool integerForm);
// A stored parameter as its edit shows it: the form above when it reads back
// as the same value, else the value whole (so a whole-number field shows a
// stored 10.5 as "10.5", which it refuses, never as "10").
std::string ShownLawParameter(double value, bool integerForm);
// A text read as a decimal number: its leading number ("." alone, an empty
// or unreadable text give 0).
double ReadLawNumber(std::string_view text);

struct LawValidation {
    bool param1Invalid = false;
    bool param2Invalid = false;
    std::string message;  // the first failing condition, empty when valid
    bool valid() const { return !param1Invalid && !param2Invalid; }
};
// The tests of a law kind on the two parameter texts, in order, stopping at
// the first that fails: a text that the parameter's edit cannot hold (a
// sign, a letter, a second point, a point in a whole-number field, more than
// 15 characters), then the kind's
// conditions. A kind outside 0..3 has no tests.
LawValidation ValidateLawTexts(int tableKind, int kind, std::string_view text1, std::string_view text2);

// Why a law cannot be used, as the law editor says it of the same values
// ("" when it can): a kind the table does not offer, or parameters the
// editor refuses once shown whole in its edits (a whole-number parameter
// with decimals among them).
std::string UnusableLawReason(const LawGenerator& law, int tableKind);

// The entry at index holds a law (a name): -1, an index past the table and
// a free entry select none.
bool LawSlotHoldsLaw(const LawEntry* table, int32_t index);

// The table of a kind (LAW_TABLE_*).
LawEntry* LawTableOf(ContextRecord& ctx, int tableKind);

// Moves every law index of the context that uses the table (sender and
// receiver rows, the automatic mode's choice) to newIndex[index]; -1 there
// leaves the index on no law. Indexes outside the table stay as they are.
void RenumberLawIndexes(ContextRecord& ctx, int tableKind, const int (&newIndex)[kLawCount]);

}  // namespace nv
