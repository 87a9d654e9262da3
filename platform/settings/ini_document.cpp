#include "platform/settings/ini_document.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace nv {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseDword(std::string_view text, uint32_t& out) {
    constexpr std::string_view kPrefix = "dword:";
    if (text.size() <= kPrefix.size() || text.size() > kPrefix.size() + 8) return false;
    if (!NameEquals(text.substr(0, kPrefix.size()), kPrefix)) return false;
    uint32_t v = 0;
    for (char c : text.substr(kPrefix.size())) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    out = v;
    return true;
}

// A DWORD as a person writes it: decimal digits (a leading '-' for a value
// read as signed) or "0x" and 1 to 8 hexadecimal digits.
bool ParseWrittenNumber(std::string_view text, uint32_t& out) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::string_view digits = text.substr(2);
        if (digits.size() > 8) return false;
        uint32_t v = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) return false;
            v = (v << 4) | static_cast<uint32_t>(d);
        }
        out = v;
        return true;
    }
    const bool negative = !text.empty() && text.front() == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 10) return false;
    uint64_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (negative ? v > 0x80000000ull : v > 0xFFFFFFFFull) return false;
    out = negative ? static_cast<uint32_t>(0 - v) : static_cast<uint32_t>(v);
    return true;
}

// A quoted string; false when the closing quote is missing or trailing text follows.
bool ParseQuoted(std::string_view text, std::string& out) {
    if (text.size() < 2 || text.front() != '"') return false;
    out.clear();
    std::size_t i = 1;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') return i + 1 == text.size();
        if (c != '\\') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) return false;
        char e = text[i + 1];
        switch (e) {
            case '\\': out.push_back('\\'); i += 2; break;
            case '"': out.push_back('"'); i += 2; break;
            case 'n': out.push_back('\n'); i += 2; break;
            case 'r': out.push_back('\r'); i += 2; break;
            case 't': out.push_back('\t'); i += 2; break;
            case 'x': {
                if (i + 3 >= text.size()) return false;
                int h = HexDigit(text[i + 2]), l = HexDigit(text[i + 3]);
                if (h < 0 || l < 0) return false;
                out.push_back(static_cast<char>(h * 16 + l));
                i += 4;
                break;
            }
            default: return false;
        }
    }
    return false;
}

void AppendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20 || u == 0x7f) {
                    char buf[5];
                    std::snprintf(buf, sizeof buf, "\\x%02x", u);
                    out += buf;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

}  // namespace

bool NameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool IniDocument::ValidName(std::string_view name) {
    if (name.empty() || name != Trim(name)) return false;
    if (name.substr(0, 3) == "\xEF\xBB\xBF") return false;  // would read as a byte order mark
    if (name.front() == '[' || name.front() == ';' || name.front() == '#') return false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '=' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool ReadableHeader(std::string_view name) {
    if (name.empty()) return false;  // the product key has no header
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '[' || c == ']') return false;
    }
    return true;
}

// Reads "name=text" into v; false when the line is no value.
bool ParseValueLine(std::string_view line, RegValue& v) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view name = Trim(line.substr(0, eq));
    std::string_view text = Trim(line.substr(eq + 1));
    if (!IniDocument::ValidName(name)) return false;
    v.name = std::string(name);
    if (ParseDword(text, v.dword)) {
        v.type = RegType::Dword;
    } else if (ParseWrittenNumber(text, v.dword)) {
        v.type = RegType::Dword;
        v.written = std::string(text);
    } else {
        v.type = RegType::String;
        if (!ParseQuoted(text, v.text)) {
            v.text = std::string(text);
            v.written = v.text;
        }
    }
    return true;
}

// Blank lines that end a section only separate it from the next one, which
// the writer does by itself.
// True when there was one.
bool DropTrailingBlankLines(RegSection& s) {
    bool dropped = false;
    while (!s.kept.empty() && s.kept.back().before == s.values.size() && s.kept.back().text.empty()) {
        s.kept.pop_back();
        dropped = true;
    }
    return dropped;
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view bytes) {
    IniDocument doc;
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        doc.bom_ = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    doc.sections_.push_back(RegSection{"", {}, {}, false, false});  // the product key, until a header is seen
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view raw = TrimRight(bytes.substr(pos, end - pos));
        const std::string_view line = Trim(raw);
        pos = end + 1;
        RegSection& current = doc.sections_.back();
        if (!line.empty() && line.front() == '[') {
            const bool closed = line.size() >= 2 && line.back() == ']';
            const std::string_view name = closed ? Trim(line.substr(1, line.size() - 2)) : std::string_view();
            const bool blank = DropTrailingBlankLines(current);
            // A section written a second time stays where it is written; its
            // values belong to the section of that name. A header that cannot
            // be read is kept with everything below it, and nothing of it is read.
            const bool readable = closed && ReadableHeader(name);
            doc.sections_.push_back(RegSection{std::string(readable ? name : raw), {}, {}, !readable, blank});
            continue;
        }
        RegValue v;
        if (current.unreadable || line.empty() || line.front() == ';' || line.front() == '#' ||
            !ParseValueLine(line, v)) {
            current.kept.push_back(KeptLine{current.values.size(), std::string(raw)});
            continue;
        }
        if (doc.Find(current.name, v.name)) {
            const std::size_t eq = line.find('=');
            doc.duplicates_.push_back(
                IniDuplicate{current.name, std::string(line), v.name, std::string(Trim(line.substr(eq + 1)))});
            current.kept.push_back(KeptLine{current.values.size(), std::string(raw)});
            continue;
        }
        current.values.push_back(std::move(v));
    }
    DropTrailingBlankLines(doc.sections_.back());
    // A product key with nothing in it is not written.
    if (doc.sections_.front().values.empty() && doc.sections_.front().kept.empty())
        doc.sections_.erase(doc.sections_.begin());
    return doc;
}

std::string IniDocument::Serialize() const {
    std::string out;
    if (bom_) out += kByteOrderMark;
    const std::size_t start = out.size();
    auto writeValue = [&out](const RegValue& v) {
        out += v.name;
        out.push_back('=');
        if (!v.written.empty()) {
            out += v.written;
        } else if (v.type == RegType::Dword) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
            out += buf;
        } else {
            AppendQuoted(out, v.text);
        }
        out.push_back('\n');
    };
    auto writeLines = [&](const RegSection& s) {
        std::size_t k = 0;
        for (std::size_t i = 0; i <= s.values.size(); ++i) {
            for (; k < s.kept.size() && s.kept[k].before <= i; ++k) out += s.kept[k].text + "\n";
            if (i < s.values.size()) writeValue(s.values[i]);
        }
        for (; k < s.kept.size(); ++k) out += s.kept[k].text + "\n";
    };
    for (const RegSection& s : sections_) {
        const bool productKey = !s.unreadable && s.name.empty();
        if (!productKey) {
            if (out.size() > start && s.blankBefore) out.push_back('\n');
            out += s.unreadable ? s.name + "\n" : "[" + s.name + "]\n";
        }
        writeLines(s);
    }
    return out;
}

const RegSection* IniDocument::FindSection(std::string_view name) const {
    for (const RegSection& s : sections_)
        if (!s.unreadable && NameEquals(s.name, name)) return &s;
    return nullptr;
}

RegSection& IniDocument::EnsureSection(std::string_view name) {
    for (RegSection& s : sections_)
        if (!s.unreadable && NameEquals(s.name, name)) return s;
    // The product key's own values stand in front of every section.
    if (name.empty()) return *sections_.insert(sections_.begin(), RegSection{"", {}, {}, false, false});
    sections_.push_back(RegSection{std::string(name), {}, {}, false, true});
    return sections_.back();
}

const RegValue* IniDocument::Find(std::string_view section, std::string_view name) const {
    for (const RegSection& s : sections_) {
        if (s.unreadable || !NameEquals(s.name, section)) continue;
        for (const RegValue& v : s.values)
            if (NameEquals(v.name, name)) return &v;
    }
    return nullptr;
}

std::vector<RegValue> IniDocument::ValuesOf(std::string_view section) const {
    std::vector<RegValue> all;
    for (const RegSection& s : sections_)
        if (!s.unreadable && NameEquals(s.name, section)) all.insert(all.end(), s.values.begin(), s.values.end());
    return all;
}

bool IniDocument::Set(std::string_view section, const RegValue& value) {
    if (!ValidName(value.name)) return false;
    RegValue* have = nullptr;
    for (RegSection& s : sections_) {
        if (s.unreadable || !NameEquals(s.name, section)) continue;
        for (RegValue& v : s.values)
            if (!have && NameEquals(v.name, value.name)) have = &v;
    }
    if (have) {
        RegValue& v = *have;
        // The same value keeps the form it was written in.
        const bool same = v.type == value.type &&
                          (value.type == RegType::Dword ? v.dword == value.dword : v.text == value.text);
        std::string keep = v.name;
        std::string written = same && value.written.empty() ? v.written : value.written;
        v = value;
        v.name = keep;
        v.written = written;
        return true;
    }
    EnsureSection(section).values.push_back(value);
    return true;
}

bool IniDocument::Remove(std::string_view section, std::string_view name) {
    for (RegSection& s : sections_) {
        if (s.unreadable || !NameEquals(s.name, section)) continue;
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            if (!NameEquals(s.values[i].name, name)) continue;
            s.values.erase(s.values.begin() + static_cast<std::ptrdiff_t>(i));
            for (KeptLine& k : s.kept)
                if (k.before > i) --k.before;
            return true;
        }
    }
    return false;
}

}  // namespace nv
