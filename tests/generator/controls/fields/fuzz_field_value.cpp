// Number field texts of any content: the value is read without overflow and
// agrees with a plain reading of its leading digits.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "generator/controls/fields/value_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::int64_t value = nv::controls::ParseLeadingInt64(text);

    // Reference: blanks, sign, digits, judged as a decimal string.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    std::string digits;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) digits += static_cast<char>(text[i].unicode());
    const auto first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? std::string() : digits.substr(first);
    const std::string max = "9223372036854775807";
    const bool beyond = digits.size() > max.size() || (digits.size() == max.size() && digits > max);
    if (beyond) {
        if (value != (negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max())) std::abort();
    } else {
        const std::int64_t magnitude = digits.empty() ? 0 : std::stoll(digits);
        if (value != (negative ? -magnitude : magnitude)) std::abort();
    }
    return 0;
}
