/*
 * Judges a law's parameters the same way whether they are texts typed in the editor or numbers
 * stored in a table. A stored number is first turned into the text its edit would show
 * (ShownLawParameter); both paths then run ValidateLawTexts, which stops at the first character
 * refusal (EditRefusal) or kind condition (KindConditions) that fails. Numbers go through to_chars
 * and from_chars, so '.' is the decimal mark whatever the locale. RenumberLawIndexes follows a
 * table's reordering through every index that points into that table.
 */
#include "generator/config/law_rules.h"

#include <atomic>
#include <charconv>
#include <cmath>

namespace nv {

namespace {

// One form per kind, indexed by kind number. A false decimal flag makes that edit whole-number
// only, so only the second row's first parameter and the third row's second parameter take a
// point.
constexpr LawParameterForm kForms[4] = {
    {"Alpha", "Beta", false, false, true},
    {"Lambda", "", true, false, false},
    {"a", "Beta", false, true, true},
    {"Average", "Standard Deviation", false, false, true},
};

// A text the parameter's edit can hold: digits, and one point in a decimal
// field. "" when it can, else why not.
std::string EditRefusal(std::string_view text, bool decimal, const char* label) {
    int points = 0;
    for (char c : text) {
        // ++points runs only for a point in a decimal field, so the first one passes and a second
        // falls through to be refused as not a number ("1.2.3").
        if (c == '.' && decimal && ++points == 1) continue;
        // A point in a whole-number field gets its own message only when the text is otherwise all
        // digits and points: "1.5" is told to be a whole number, "1.5x" to be a number.
        if (c == '.' && !decimal && text.find_first_not_of("0123456789.") == std::string_view::npos)
            return std::string(label) + " should be a whole number";
        if (c < '0' || c > '9') return std::string(label) + " should be a number of 0 or more";
    }
    // Length is tested only after every character passes, so a long text with a letter reports the
    // letter.
    if (text.size() > std::size_t(kLawParameterLimit))
        return std::string(label) + " should be written in at most " + std::to_string(kLawParameterLimit) +
               " characters";
    return {};
}

// The kind's conditions on two texts the edits can hold.
LawValidation KindConditions(int tableKind, int kind, std::string_view text1, std::string_view text2) {
    LawValidation v;
    auto fail = [&v](bool first, bool second, const char* message) {
        v.param1Invalid = first;
        v.param2Invalid = second;
        v.message = message;
        return v;
    };
    const bool empty1 = text1.empty(), empty2 = text2.empty();
    // An empty text reads as 0, but in each kind the empty tests come before any use of x or y.
    const double x = ReadLawNumber(text1), y = ReadLawNumber(text2);
    switch (kind) {
        case LAW_UNIFORM:
            if (empty1 || empty2)
                return fail(empty1, empty2,
                            tableKind == LAW_TABLE_START_TIME ? "Alpha and Beta should be defined"
                                                              : "Alpha and Beta Threshold should be defined");
            // Equal bounds are refused too: Alpha 5 and Beta 5 flag Beta.
            if (x >= y) return fail(false, true, "Beta should be greater than Alpha");
            break;
        case LAW_EXPONENTIAL:
            if (empty1) return fail(true, false, "Lambda should be defined");
            if (x <= 0) return fail(true, false, "Lambda should be greater than 0");
            break;
        case LAW_PARETO:
            if (empty1 || empty2) return fail(empty1, empty2, "a and Beta should be defined");
            if (x <= 0) return fail(true, false, "a should be greater than 0");
            if (y <= 0) return fail(false, true, "Beta should be greater than 0");
            break;
        case LAW_GAUSS:
            if (empty1 || empty2)
                return fail(empty1, empty2, "Average and Standard Deviation should be defined");
            if (x <= 0) return fail(true, false, "Average should be greater than 0");
            if (y <= 0) return fail(false, true, "Standard Deviation should be greater than 0");
            // Example: an Average of 9 allows a Standard Deviation of at most 3, so 3.5 flags the
            // second parameter.
            if (y > x / 3)
                return fail(false, true,
                            "The Standard Deviation should be smaller or equal to the Average/3");
            break;
        default:
            break;
    }
    return v;
}

}  // namespace

const LawParameterForm* LawFormOf(int kind) {
    return kind >= 0 && kind < 4 ? &kForms[kind] : nullptr;
}

bool TableOffersLawKind(int tableKind, uint32_t kind) {
    // The kind is unsigned, so a negative value stored in it becomes huge and is refused like any
    // other.
    return kind < (tableKind == LAW_TABLE_START_TIME ? 2u : 4u);
}

std::string FixedText(double x, int decimals, int width) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    // If to_chars fails, the text is empty and is only padded: FixedText(2.5, 1, 5) gives "  2.5".
    std::string s(buf, r.ec == std::errc() ? r.ptr : buf);
    if (int(s.size()) < width) s.insert(0, std::size_t(width) - s.size(), ' ');
    return s;
}

std::string FormatLawParameter(double value, bool integerForm) {
    if (integerForm) return FixedText(value, 0);
    std::string s = FixedText(value, 8);
    // Example: 0.1 prints as "0.10000000" and ends as "0.1"; 3 ends as "3" once the bare point
    // goes too.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

std::string ShownLawParameter(double value, bool integerForm) {
    std::string text = FormatLawParameter(value, integerForm);
    if (!std::isfinite(value) || ReadLawNumber(text) == value) return text;
    // The form would show another value: the shortest text that reads back
    // as the stored one.
    char buf[400];
    // Fixed to_chars without a precision gives the shortest digits that read back exactly, so a
    // stored 10.5 in a whole-number field shows as "10.5", which EditRefusal then refuses.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec == std::errc()) text.assign(buf, r.ptr);
    return text;
}

double ReadLawNumber(std::string_view text) {
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    // from_chars reads only the leading number, so "12ab" gives 12.
    return r.ec == std::errc() ? v : 0.0;
}

LawValidation ValidateLawTexts(int tableKind, int kind, std::string_view text1, std::string_view text2) {
    const LawParameterForm* form = LawFormOf(kind);
    if (form == nullptr) return {};
    LawValidation v;
    v.message = EditRefusal(text1, form->decimal1, form->label1);
    if (!v.message.empty()) {
        v.param1Invalid = true;
        return v;
    }
    if (form->second) v.message = EditRefusal(text2, form->decimal2, form->label2);
    if (!v.message.empty()) {
        v.param2Invalid = true;
        return v;
    }
    // A one-parameter kind gets an empty second text, which its conditions never read.
    return KindConditions(tableKind, kind, text1, form->second ? text2 : std::string_view());
}

std::string UnusableLawReason(const LawGenerator& law, int tableKind) {
    // Coming first, this check admits only kinds 0 to 3, which keeps the form below non-null.
    if (!TableOffersLawKind(tableKind, law.Type)) return "this table offers no law of its type";
    const LawParameterForm& form = *LawFormOf(int(law.Type));
    // The decimal flag is inverted because ShownLawParameter takes whether the field is
    // whole-number.
    const std::string a = ShownLawParameter(law.A, !form.decimal1);
    const std::string b = form.second ? ShownLawParameter(law.B, !form.decimal2) : std::string();
    return ValidateLawTexts(tableKind, int(law.Type), a, b).message;
}

bool LawSlotHoldsLaw(const LawEntry* table, int32_t index) {
    return index >= 0 && index < kLawCount && table[index].Name[0] != '\0';
}

LawEntry* LawTableOf(ContextRecord& ctx, int tableKind) {
    switch (tableKind) {
        case LAW_TABLE_START_TIME:
            return ctx.StartTimeLaws;
        case LAW_TABLE_DELAY:
            return ctx.DelayLaws;
        default:
            // Any kind other than the two named gives the volume table.
            return ctx.VolumeLaws;
    }
}

void RenumberLawIndexes(ContextRecord& ctx, int tableKind, const int (&newIndex)[kLawCount]) {
    // A running row's send thread reads its index while the editor saves.
    auto move = [&newIndex](int32_t& index) {
        // The send thread may read this index while the editor saves, hence atomic_ref; relaxed
        // order keeps just this one value whole.
        std::atomic_ref<int32_t> shared(index);
        const int32_t now = shared.load(std::memory_order_relaxed);
        // Example: entry 0 free and entry 1 named give newIndex {1, 0, ...}, so a row on law 1
        // moves to 0; -1 stays.
        if (now >= 0 && now < kLawCount) shared.store(newIndex[now], std::memory_order_relaxed);
    };
    // Only the automatic start choice uses this table, so the rows are not visited.
    if (tableKind == LAW_TABLE_START_TIME) {
        move(ctx.AutoStartLawIndex);
        return;
    }
    if (tableKind == LAW_TABLE_VOLUME) move(ctx.AutoVolumeLawIndex);
    for (auto* rows : {ctx.SenderCnx, ctx.ReceiverCnx})
        for (int i = 0; i < kCnxCount; ++i)
            move(tableKind == LAW_TABLE_DELAY ? rows[i].Generator.DelayLawIndex
                                              : rows[i].Generator.VolumeLawIndex);
}

}  // namespace nv
