/*
 * Holds a settings file as INI text so that an edit changes only the lines it touches. Parse
 * decodes the bytes and splits them into lines that are byte ranges of source_. ParseLine files
 * each line as a header, a value or written text, and builds sections_, whose case-insensitive
 * value maps point at line indices. Lines form a list linked through next from head_ to tail_, so
 * InsertLine can place a line anywhere while every index stays fixed. Set, EnsureSection and
 * Remove edit that list; Serialize walks it, copying untouched lines from source_ and writing
 * edited ones in the usual form.
 */
#include "platform/settings/ini_document.h"

#include "platform/settings/file_text.h"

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
    // The case-insensitive "dword:" prefix is followed by 1 to 8 hexadecimal digits, so v cannot
    // overflow: "dword:0000001f" gives 31, and "dword:" alone fails.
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
    // At least one digit must follow "0x"; "0x" alone falls through to the decimal branch and
    // fails on 'x'.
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
    // Ten digits fit in 64 bits, so v cannot overflow before the range check.
    if (digits.empty() || digits.size() > 10) return false;
    uint64_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    // A negative value may reach 2^31 and is stored in two's complement: "-1" gives 0xFFFFFFFF and
    // "-2147483648" gives 0x80000000, while "4294967296" is refused.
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
        // The first unescaped quote must be the last character, so "a"b fails.
        if (c == '"') return i + 1 == text.size();
        if (c != '\\') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) return false;
        char e = text[i + 1];
        switch (e) {
            case '\\':
                out.push_back('\\');
                i += 2;
                break;
            case '"':
                out.push_back('"');
                i += 2;
                break;
            case 'n':
                out.push_back('\n');
                i += 2;
                break;
            case 'r':
                out.push_back('\r');
                i += 2;
                break;
            case 't':
                out.push_back('\t');
                i += 2;
                break;
            // \x takes exactly two hexadecimal digits: "\x41" gives 'A'.
            case 'x': {
                if (i + 3 >= text.size()) return false;
                int h = HexDigit(text[i + 2]), l = HexDigit(text[i + 3]);
                if (h < 0 || l < 0) return false;
                out.push_back(static_cast<char>(h * 16 + l));
                i += 4;
                break;
            }
            // An unknown escape fails, and ParseValueLine then keeps the text unquoted, as it was
            // written.
            default:
                return false;
        }
    }
    return false;
}

// utf8Only: a byte that begins no UTF-8 character is written as \xHH, so
// that the line can be written as UTF-16.
void AppendQuoted(std::string& out, std::string_view text, bool utf8Only) {
    out.push_back('"');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        unsigned char u = static_cast<unsigned char>(c);
        // A whole valid UTF-8 sequence is copied as it is; only a byte that starts no sequence
        // falls through to the \xHH escape below.
        if (utf8Only && u >= 0x80) {
            const std::size_t n = Utf8Length(text.substr(i));
            if (n > 0) {
                out.append(text.substr(i, n));
                i += n - 1;
                continue;
            }
        }
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Control characters and DEL are always escaped, 0x1F as \x1f; buf holds the four
                // characters and the NUL.
                if (u < 0x20 || u == 0x7f || (utf8Only && u >= 0x80)) {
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
        // Case is folded one byte at a time with std::tolower, and the sizes must already match.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool IniDocument::ValidName(std::string_view name) {
    // A name equal to its trimmed self has no blanks at either end, which reading it back would
    // strip.
    if (name.empty() || name != Trim(name)) return false;
    if (name.substr(0, 3) == "\xEF\xBB\xBF") return false;  // would read as a byte order mark
    // A name starting like this would read back as a header or a comment, and an '=' would move
    // the split between name and text.
    if (name.front() == '[' || name.front() == ';' || name.front() == '#') return false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '=' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool ReadableHeader(std::string_view name) {
    if (name.empty()) return false;  // the product key has no header
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        // A name holding a bracket or a control byte makes the header unreadable, and the lines
        // below it stay unread.
        if (u < 0x20 || c == '[' || c == ']') return false;
    }
    return true;
}

// Reads "name=text" into v; false when the line is no value.
bool ParseValueLine(std::string_view line, RegValue& v) {
    // The line is split at its first '=', so the text may itself hold '='; a line without one, or
    // with an invalid name, is no value.
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view name = Trim(line.substr(0, eq));
    std::string_view text = Trim(line.substr(eq + 1));
    if (!IniDocument::ValidName(name)) return false;
    v.name = std::string(name);
    // line is the trimmed text of the line as it was read.
    v.line = std::string(line);
    // The forms are tried in this order: dword:hex; a number as a person writes it, kept in
    // written so that "0x10" comes back unchanged; a quoted string; and last any other text, kept
    // as written.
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

// A value in the usual form, as the program writes it.
void AppendValue(std::string& out, const RegValue& v, bool utf8Only = false) {
    out += v.name;
    out.push_back('=');
    // A kept written form wins over the usual one; otherwise a DWORD is written as eight hex
    // digits (31 as dword:0000001f) and a string is quoted.
    if (!v.written.empty()) {
        out += v.written;
    } else if (v.type == RegType::Dword) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
        out += buf;
    } else {
        AppendQuoted(out, v.text, utf8Only);
    }
}

bool IsUtf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t n = Utf8Length(text);
        if (n == 0) return false;
        text.remove_prefix(n);
    }
    return true;
}

bool SameValue(const RegValue& a, const RegValue& b) {
    if (a.type != b.type) return false;
    // Names and written forms are not compared, so "0x10" and dword:00000010 are the same value.
    return a.type == RegType::Dword ? a.dword == b.dword : a.text == b.text;
}

// The entry for a LineEnd is its text: Parse skips its size and Serialize appends it, both
// indexing by the enumeration's value.
constexpr std::string_view kLineEnds[] = {"", "\n", "\r\n", "\r"};

// Counts the line ends of a text, to make room for its lines at once.
std::size_t LineEndCount(std::string_view bytes) {
    std::size_t n = 0;
    // A CRLF counts twice, so the count is an upper bound: "a\r\nb" gives 2, and room for 3 lines
    // is made for its 2.
    for (char c : bytes) n += c == '\n' || c == '\r';
    return n;
}

}  // namespace

std::string UsualLine(const RegValue& v) {
    std::string out;
    // Written without utf8Only, so bytes at or above 0x80 in a string stay as they are.
    AppendValue(out, v);
    return out;
}

// The product key is always there: its values stand in front of every
// section, and new ones go to the start of the file.
IniDocument::IniDocument() {
    AddSection("", kNone);
}

IniDocument IniDocument::Parse(std::string_view bytes) {
    IniDocument doc;
    FileText decoded = DecodeFileText(bytes);
    doc.encoding_ = decoded.encoding;
    if (!decoded.fault.empty()) {
        // Kept as it was read, and nothing of it is read.
        doc.fault_ = std::move(decoded.fault);
        // The raw bytes are kept, so Serialize returns the file exactly as it was read.
        doc.source_ = std::string(bytes);
        return doc;
    }
    // source_ holds the decoded UTF-8 without any mark, and every Line is a range of it.
    doc.source_ = std::move(decoded.text);
    const std::string_view text = doc.source_;
    const std::size_t most = LineEndCount(text) + 1;
    doc.lines_.reserve(most);
    doc.values_.reserve(most);
    ParseState at;
    bool seenEnd = false;
    std::size_t pos = 0;
    // A text ending in a line end yields no empty last line; only a final line without an end gets
    // LineEnd::None. "a=1\r\nb=2" gives [0,3) CrLf and [5,8) None.
    while (pos < text.size()) {
        std::size_t stop = text.find_first_of("\r\n", pos);
        if (stop == std::string_view::npos) stop = text.size();
        LineEnd end = LineEnd::None;
        if (stop < text.size())
            end = text[stop] == '\n'                                 ? LineEnd::Lf
                  : stop + 1 < text.size() && text[stop + 1] == '\n' ? LineEnd::CrLf
                                                                     : LineEnd::Cr;
        // The first line end met becomes lineEnd_, which every line added later uses.
        if (!seenEnd && end != LineEnd::None) {
            doc.lineEnd_ = end;
            seenEnd = true;
        }
        doc.ParseLine(pos, stop - pos, end, at);
        pos = stop + kLineEnds[static_cast<int>(end)].size();
    }
    return doc;
}

void IniDocument::ParseLine(std::size_t begin, std::size_t size, LineEnd end, ParseState& at) {
    Line kept;
    kept.begin = begin;
    kept.size = size;
    kept.end = end;
    // Only the trimmed text is classified; the Line still covers the untrimmed range, which
    // Serialize copies.
    const std::string_view line = Trim(TextOf(kept));
    if (!line.empty() && line.front() == '[') {
        const bool closed = line.size() >= 2 && line.back() == ']';
        const std::string_view name = closed ? Trim(line.substr(1, line.size() - 2)) : std::string_view();
        const std::size_t header = AppendLine(kept);
        // A header that cannot be read is kept with everything below it, and
        // nothing of it is read.
        if (!closed || !ReadableHeader(name)) unreadHeaders_.emplace_back(line);
        // A header naming a section seen before continues it with firstPart false: its values are
        // read into that section, but new values still go to the section's first part.
        at.section = closed && ReadableHeader(name) ? SectionIndex(name) : kNoSection;
        at.firstPart = closed && ReadableHeader(name) && at.section == kNoSection;
        if (at.firstPart) at.section = AddSection(name, header);
        return;
    }
    // Lines under an unreadable header have no section, so none of them becomes a value.
    Section* s = at.section != kNoSection ? &sections_[at.section] : nullptr;
    RegValue v;
    const bool readable =
        s && !line.empty() && line.front() != ';' && line.front() != '#' && ParseValueLine(line, v);
    std::string key = readable ? Lower(v.name) : std::string();
    // When a name, folded to lower case, is met again in a section, the first value stays in
    // force; the later line is recorded in duplicates_ and kept as written text.
    if (readable && s->values.count(key)) {
        const std::size_t eq = line.find('=');
        duplicates_.push_back(
            IniDuplicate{s->name, std::string(line), v.name, std::string(Trim(line.substr(eq + 1)))});
    } else if (readable) {
        kept.section = at.section;
        kept.value = values_.size();
        values_.push_back(std::move(v));
    }
    const std::size_t index = AppendLine(kept);
    // kept.value is set only for a readable line, which needs s, so s is not null here.
    if (kept.value != kNone) s->values.emplace(std::move(key), index);
    // Blank lines that end a part only separate it from the next header.
    if (s && at.firstPart && !line.empty()) s->insertAfter = index;
}

std::string_view IniDocument::TextOf(const Line& line) const {
    // The view holds as long as source_ is unchanged; edits change lines_ and values_, never
    // source_.
    return std::string_view(source_).substr(line.begin, line.size);
}

std::string IniDocument::Serialize() const {
    // A document that could not be read is written back byte for byte.
    if (!fault_.empty()) return source_;
    const bool utf16 = IsUtf16(encoding_);
    std::string out;
    out.reserve(source_.size() + kByteOrderMark.size() + 256);
    // Decoding dropped the UTF-8 mark, so it is put back here; a UTF-16 mark is added by
    // EncodeFileText instead.
    if (encoding_ == FileEncoding::Utf8WithMark) out += kByteOrderMark;
    bool owesEnd = false;  // the line before had no end, and another follows
    for (std::size_t i = head_; i != kNone; i = lines_[i].next) {
        const Line& l = lines_[i];
        if (l.removed) continue;
        // A line without an end that is no longer last gets lineEnd_ first: "a=1" with a new value
        // b added after it gives "a=1", lineEnd_, then the b line.
        if (owesEnd) out += kLineEnds[static_cast<int>(lineEnd_)];
        switch (l.form) {
            case LineForm::Written:
                out += TextOf(l);
                break;
            case LineForm::Value:
                // In a UTF-16 file strings are written with utf8Only, so stray bytes become \xHH
                // and the output stays UTF-8 for EncodeFileText.
                AppendValue(out, values_[l.value], utf16);
                break;
            case LineForm::Header:
                out += "[" + sections_[l.section].name + "]";
                break;
        }
        out += kLineEnds[static_cast<int>(l.end)];
        owesEnd = l.end == LineEnd::None;
    }
    return utf16 ? EncodeFileText(out, encoding_) : out;
}

std::size_t IniDocument::SectionIndex(std::string_view name) const {
    auto it = sectionIndex_.find(Lower(name));
    return it == sectionIndex_.end() ? kNoSection : it->second;
}

std::size_t IniDocument::AddSection(std::string_view name, std::size_t insertAfter) {
    // sectionIndex_.emplace keeps an existing key, so callers check SectionIndex first, as
    // ParseLine and EnsureSection do.
    sections_.push_back(Section{std::string(name), {}, insertAfter});
    sectionIndex_.emplace(Lower(name), sections_.size() - 1);
    return sections_.size() - 1;
}

std::size_t IniDocument::InsertLine(std::size_t after, Line line) {
    // Lines are never erased from lines_, so the index returned stays valid for the maps that hold
    // it.
    const std::size_t index = lines_.size();
    // With after set to kNone the line goes to head_, which is where the product key's new values
    // go.
    if (after == kNone) {
        line.next = head_;
        head_ = index;
    } else {
        line.next = lines_[after].next;
        lines_[after].next = index;
    }
    // Inserting after the tail, or after kNone when tail_ is kNone, makes the new line the tail.
    if (tail_ == after) tail_ = index;
    lines_.push_back(line);
    return index;
}

std::size_t IniDocument::AppendLine(Line line) {
    return InsertLine(tail_, line);
}

bool IniDocument::HasSection(std::string_view name) const {
    return SectionIndex(name) != kNoSection;
}

void IniDocument::EnsureSection(std::string_view name) {
    // Nothing is added to an unreadable document, nor a name that a UTF-16 file could not hold.
    if (HasSection(name) || !fault_.empty() || (IsUtf16(encoding_) && !IsUtf8(name))) return;
    // A new section stands at the end, a blank line above its header.
    Line line;
    line.end = lineEnd_;
    const Line* last = tail_ != kNone ? &lines_[tail_] : nullptr;
    // A blank line goes above the header unless the last line already is a blank written line.
    if (last && (last->form != LineForm::Written || !Trim(TextOf(*last)).empty())) AppendLine(line);
    line.form = LineForm::Header;
    // sections_.size() is the index AddSection gives next; the header line becomes the section's
    // insertAfter, so its first value goes just below it.
    line.section = sections_.size();
    AddSection(name, AppendLine(line));
}

const RegValue* IniDocument::Find(std::string_view section, std::string_view name) const {
    const std::size_t s = SectionIndex(section);
    if (s == kNoSection) return nullptr;
    // The pointer points into values_ and holds only until values_ grows, as it does when Set adds
    // a value.
    auto it = sections_[s].values.find(Lower(name));
    return it == sections_[s].values.end() ? nullptr : &values_[lines_[it->second].value];
}

std::vector<RegValue> IniDocument::ValuesOf(std::string_view section) const {
    std::vector<RegValue> all;
    const std::size_t s = SectionIndex(section);
    if (s == kNoSection || sections_[s].values.empty()) return all;
    all.reserve(sections_[s].values.size());
    // Walks the line list so the values come in file order, skipping removed lines.
    for (std::size_t i = head_; i != kNone; i = lines_[i].next)
        if (lines_[i].value != kNone && !lines_[i].removed && lines_[i].section == s)
            all.push_back(values_[lines_[i].value]);
    return all;
}

bool IniDocument::Set(std::string_view section, const RegValue& value) {
    if (!ValidName(value.name) || !fault_.empty()) return false;
    // UTF-16 holds only what UTF-8 can say (texts escape other bytes).
    if (IsUtf16(encoding_) && (!IsUtf8(value.name) || !IsUtf8(section) || !IsUtf8(value.written))) return false;
    EnsureSection(section);
    // The section exists now: the cases in which EnsureSection adds nothing, an unreadable
    // document or a name UTF-16 cannot hold, were refused above.
    const std::size_t index = SectionIndex(section);
    Section& s = sections_[index];
    std::string key = Lower(value.name);
    if (auto it = s.values.find(key); it != s.values.end()) {
        Line& l = lines_[it->second];
        RegValue& v = values_[l.value];
        // The same value keeps its line as it was written.
        if (SameValue(v, value) && (value.written.empty() || value.written == v.written)) return true;
        std::string name = std::move(v.name);  // the name keeps the case it was written in
        v = value;
        v.name = std::move(name);
        // With line cleared and LineForm::Value set, Serialize writes the usual form in place of
        // the old text.
        v.line.clear();
        l.form = LineForm::Value;
        return true;
    }
    Line line;
    line.end = lineEnd_;
    line.form = LineForm::Value;
    line.section = index;
    line.value = values_.size();
    values_.push_back(value);
    values_.back().line.clear();
    // The new line goes after insertAfter, which then moves to it, so values added one after
    // another keep their order below the section's last non-blank line.
    s.insertAfter = InsertLine(s.insertAfter, line);
    s.values.emplace(std::move(key), s.insertAfter);
    return true;
}

bool IniDocument::Remove(std::string_view section, std::string_view name) {
    const std::size_t s = SectionIndex(section);
    if (s == kNoSection) return false;
    auto it = sections_[s].values.find(Lower(name));
    if (it == sections_[s].values.end()) return false;
    // The line stays in the list, marked removed, so every other index still holds; its value
    // stays in values_, but no map points to it any more.
    lines_[it->second].removed = true;
    sections_[s].values.erase(it);
    return true;
}

}  // namespace nv
