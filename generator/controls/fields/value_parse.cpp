/*
 * Reads the number at the start of a field's text for the range check, skipping spaces and tabs
 * and taking an optional sign.
 */
#include "generator/controls/fields/value_parse.h"

#include <limits>

namespace nv::controls {

std::int64_t ParseLeadingInt64(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    bool saturated = false;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int d = text[i].unicode() - u'0';
        // Tests value * 10 + d > kMax without overflowing it. "9223372036854775807" fits;
        // "9223372036854775808" saturates, as does its negative form, returning min.
        if (!saturated && value > (kMax - d) / 10) saturated = true;
        if (!saturated) value = value * 10 + d;
    }
    if (saturated) return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
    return negative ? -value : value;
}

}  // namespace nv::controls
