/*
 * Converts between Windows-1252 bytes and UTF-8, one code point at a time. A byte maps to the code
 * point of the same value except in 0x80..0x9F, which goes through the 32-entry table, and the
 * reverse mapping searches that same table. Utf8ToCp1252 decodes UTF-8 by hand and writes '?' for
 * whatever it cannot decode or map, so its output never has more bytes than its input.
 */
#include "platform/text/cp1252.h"

namespace nv {
namespace {

// 0x80..0x9F of Windows-1252.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char b) {
    // The table index is the byte's offset from 0x80, so byte 0x85 reads entry 5.
    if (b >= 0x80 && b < 0xA0) return kHigh[b - 0x80];
    return b;
}

int CodePointToCp1252(char32_t cp) {
    // Other code points are found by a linear search of the 32 entries; a match at index i gives
    // byte 0x80+i, so i = 3 yields 0x83.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

std::string Cp1252ToUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (unsigned char b : in) AppendUtf8(out, Cp1252ToCodePoint(b));
    return out;
}

std::string Utf8ToCp1252(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        auto b = static_cast<unsigned char>(in[i]);
        char32_t cp = 0;
        std::size_t len = 0;
        // The lead byte fixes the sequence length and its payload bits. For example, "é" is C3 A9:
        // 0xC3 & 0xE0 is 0xC0, so len = 2 and cp = 0x03; then (0x03 << 6) | 0x29 gives 0xE9, which
        // maps to byte 0xE9.
        if (b < 0x80) { cp = b; len = 1; }
        else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; len = 2; }
        else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; len = 3; }
        else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; len = 4; }
        else { out.push_back('?'); ++i; continue; }
        // A sequence cut off by the end of the input yields one '?' and ends the conversion.
        if (i + len > in.size()) { out.push_back('?'); break; }
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(in[i + k]);
            if ((c & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Only the lead byte is skipped, so the byte that broke the sequence is examined again as
        // a new start.
        if (!ok) { out.push_back('?'); ++i; continue; }
        i += len;
        int m = CodePointToCp1252(cp);
        out.push_back(m < 0 ? '?' : static_cast<char>(m));
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace nv
