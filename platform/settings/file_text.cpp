/*
 * Converts the bytes of a settings file to UTF-8 text and back. DecodeFileText tells the encoding
 * by its byte order mark: it turns UTF-16 into UTF-8 through DecodeUtf16, takes UTF-8 bytes as
 * they are, and reports in fault, with a byte offset, what it will not read. EncodeFileText
 * reverses this, writing UTF-16 units from the UTF-8 sequences that Utf8Length measures and
 * Utf8CodePoint reads.
 */
#include "platform/settings/file_text.h"

#include "platform/text/cp1252.h"

namespace nv {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
// The UTF-32 little-endian mark begins with the UTF-16 one, so DecodeFileText must test for UTF-32
// before it tests for UTF-16.
constexpr std::string_view kUtf32LeMark = std::string_view("\xFF\xFE\x00\x00", 4);
constexpr std::string_view kUtf32BeMark = std::string_view("\x00\x00\xFE\xFF", 4);

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The code point of the valid sequence of length n at the start of text.
uint32_t Utf8CodePoint(std::string_view text, std::size_t n) {
    const auto b = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i])); };
    if (n == 1) return b(0);
    // The lead byte keeps 7 - n bits and each later byte adds six: C3 A9 gives (0xC3 & 0x1F) << 6
    // | 0x29 = 0xE9.
    uint32_t cp = b(0) & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (b(i) & 0x3F);
    return cp;
}

void AppendUnit(std::string& out, uint32_t unit, bool bigEndian) {
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
}

std::string At(std::size_t offset) {
    return "at byte " + std::to_string(offset);
}

FileText DecodeUtf16(std::string_view bytes, bool bigEndian) {
    FileText t;
    t.encoding = bigEndian ? FileEncoding::Utf16Be : FileEncoding::Utf16Le;
    const std::string name = bigEndian ? "UTF-16 (big-endian)" : "UTF-16 (little-endian)";
    if (bytes.size() % 2 != 0) {
        t.fault = "it begins as " + name + " text but ends in half a character";
        return t;
    }
    t.text.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? uint32_t(a << 8 | b) : uint32_t(b << 8 | a);
    };
    // Starts at 2, past the mark, so the offsets in faults count from the file's first byte.
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        uint32_t cp = unit(i);
        // A high surrogate followed by a low one is one character: D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600. Any other surrogate is a fault.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            t.fault = "it is " + name + " text with half a character " + At(i);
            return t;
        }
        // A NUL is refused here, as it is in UTF-8 files.
        if (cp == 0) {
            t.fault = "it is " + name + " text with a NUL character " + At(i);
            return t;
        }
        AppendUtf8(t.text, cp);
    }
    return t;
}

}  // namespace

bool IsUtf16(FileEncoding encoding) {
    return encoding == FileEncoding::Utf16Le || encoding == FileEncoding::Utf16Be;
}

std::size_t Utf8Length(std::string_view text) {
    if (text.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) return 1;
    // C0 and C1 are left out because they only begin overlong two-byte forms; F5 and above are
    // left out because they would lie past U+10FFFF.
    std::size_t n = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    if (n == 0 || text.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    const uint32_t cp = Utf8CodePoint(text, n);
    // Overlong three- and four-byte forms are caught by value: E0 80 80 decodes to 0, which is
    // below 0x800.
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return n;
}

FileText DecodeFileText(std::string_view bytes) {
    if (StartsWith(bytes, kUtf32LeMark) || StartsWith(bytes, kUtf32BeMark)) {
        FileText t;
        t.fault = "it is UTF-32 text";
        return t;
    }
    if (StartsWith(bytes, kUtf16LeMark)) return DecodeUtf16(bytes, false);
    if (StartsWith(bytes, kUtf16BeMark)) return DecodeUtf16(bytes, true);
    FileText t;
    if (StartsWith(bytes, kUtf8Mark)) {
        t.encoding = FileEncoding::Utf8WithMark;
        bytes.remove_prefix(kUtf8Mark.size());
    }
    // The offset counts the file's own bytes, so a stripped mark adds its 3 bytes back; a NUL
    // right after the mark is reported at byte 3.
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
        const std::size_t offset = nul + (t.encoding == FileEncoding::Utf8WithMark ? kUtf8Mark.size() : 0);
        t.fault = "it holds a NUL byte " + At(offset) +
                  ", which no text holds (UTF-16 text without its byte order mark, or no text at all)";
        return t;
    }
    // The UTF-8 content is not checked here; it is kept byte for byte.
    t.text = std::string(bytes);
    return t;
}

std::string EncodeFileText(std::string_view text, FileEncoding encoding) {
    if (encoding == FileEncoding::Utf8) return std::string(text);
    if (encoding == FileEncoding::Utf8WithMark) return std::string(kUtf8Mark) + std::string(text);
    const bool bigEndian = encoding == FileEncoding::Utf16Be;
    // The output starts with the mark, which DecodeUtf16 skips when it reads the file.
    std::string out(bigEndian ? kUtf16BeMark : kUtf16LeMark);
    out.reserve(2 + text.size() * 2);
    while (!text.empty()) {
        std::size_t n = Utf8Length(text);
        // Not reached for the text of a document: each of its lines is UTF-8.
        const uint32_t cp = n == 0 ? 0xFFFD : Utf8CodePoint(text, n);
        // A byte that starts no valid sequence becomes U+FFFD, and only that one byte is consumed,
        // so the loop always moves on.
        text.remove_prefix(n == 0 ? 1 : n);
        if (cp < 0x10000) {
            AppendUnit(out, cp, bigEndian);
        } else {
            // Above U+FFFF a surrogate pair is written: 0x1F600 - 0x10000 = 0xF600, which gives
            // D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
            AppendUnit(out, 0xD800 + ((cp - 0x10000) >> 10), bigEndian);
            AppendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), bigEndian);
        }
    }
    return out;
}

}  // namespace nv
