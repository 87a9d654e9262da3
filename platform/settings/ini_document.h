#pragma once
// The text form of a settings file: sections of typed values, like a small
// registry hive. Section and value names are compared without regard to
// letter case and keep the case they were written with.
//
//   ; comment
//   RootValue=dword:00000001        (values of the product key itself)
//   [Settings]
//   DebugLevel=dword:00000001
//   DebugFileName="NVV2_DEBUG.LOG"
//
// Strings are quoted with \\ \" \n \r \t and \xHH escapes; other bytes are
// kept as they are (texts are Windows-1252 bytes). A person may write a DWORD
// as a plain decimal number (RPCPort=23417, also negative) or as 0x and
// hexadecimal digits: it reads as that DWORD. A value that is none of these
// is kept as an unquoted string, so a hand-edited file loses nothing and
// reads as "wrong type" where a DWORD is expected.
//
// The file is kept as written: every line the program does not change is
// written back byte for byte, with its own line end (LF, CRLF or a lone CR)
// and its blanks; a UTF-8 byte order mark at the start (editors write one)
// stays, and a UTF-16 file behind its byte order mark is read as its UTF-8
// text and written back as UTF-16 of its byte order (file_text.h). Bytes
// that are no text of these forms are not read, and stay as they are: the
// document has no values, takes none and gives its bytes back (fault()).
// That holds for comments, blank lines, lines that cannot be read, a
// section header that cannot be read with the lines below it
// (unreadHeaders() lists them), a value written a second time in its section (the first one holds; duplicates() lists the
// others) and every value that keeps its value. A value the program changes
// is written in the usual form on its own line; a new value goes after the
// last line of its section's first part, a new section at the end, and both
// end their lines as the file's first line does.
//
// Reading, looking up, setting and writing take time in proportion to the
// size of the file and of the names, whatever the number of lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/settings/file_text.h"

namespace nv {

enum class RegType : uint8_t { Dword, String };

struct RegValue {
    RegValue() = default;
    RegValue(std::string name, RegType type, uint32_t dword, std::string text, std::string written)
        : name(std::move(name)),
          type(type),
          dword(dword),
          text(std::move(text)),
          written(std::move(written)) {}

    std::string name;
    RegType type = RegType::String;
    uint32_t dword = 0;
    std::string text;
    std::string written;  // a hand-written form that is kept as written (empty: the usual form)
    std::string line;     // the line as read from the file, less outer blanks (empty: a value set since)
};

// A value written again in a section that already has one of that name (in
// any letter case): the line is kept as written, the first value holds.
struct IniDuplicate {
    std::string section;
    std::string line;     // the later line, as written
    std::string name;     // its name as written
    std::string written;  // its value as written
};

bool NameEquals(std::string_view a, std::string_view b);

// The line the program writes for a value: "NAME=text" in the usual form,
// or with a hand-written form the value keeps.
std::string UsualLine(const RegValue& v);

class IniDocument {
public:
    IniDocument();
    // Never fails: every byte is kept, lines that cannot be read as values
    // are kept as they are.
    static IniDocument Parse(std::string_view bytes);
    std::string Serialize() const;

    bool HasSection(std::string_view name) const;
    void EnsureSection(std::string_view name);
    // A section written more than once is one section: its values are those
    // of every part, and a new value goes into its first part.
    const RegValue* Find(std::string_view section, std::string_view name) const;
    std::vector<RegValue> ValuesOf(std::string_view section) const;
    // Replaces the value of that name (any letter case) or adds it. Setting
    // the value it already has leaves its line as written. Refuses names
    // that the text form cannot hold.
    bool Set(std::string_view section, const RegValue& value);
    bool Remove(std::string_view section, std::string_view name);
    const std::vector<IniDuplicate>& duplicates() const { return duplicates_; }
    // The header lines that cannot be read (less outer blanks), in file order.
    const std::vector<std::string>& unreadHeaders() const { return unreadHeaders_; }
    // Whether the file began with a byte order mark (written back).
    bool byteOrderMark() const { return encoding_ != FileEncoding::Utf8; }
    FileEncoding encoding() const { return encoding_; }
    // Why the bytes are no text that can be read; empty when they are.
    const std::string& fault() const { return fault_; }

    static bool ValidName(std::string_view name);

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);

    enum class LineEnd : uint8_t { None, Lf, CrLf, Cr };
    enum class LineForm : uint8_t {
        Written,  // the bytes read from the file
        Value,    // a value the program set, in the usual form
        Header,   // the header of a section the program added
    };
    // One line of the file. Lines form a chain in file order (next), so that
    // a line added in the middle moves no other line.
    struct Line {
        std::size_t begin = 0;  // Written: its text in source_, without its line end
        std::size_t size = 0;
        std::size_t next = kNone;
        std::size_t section = kNoSection;  // a value line's section, a Header's section
        std::size_t value = kNone;         // a value line's value in values_
        LineEnd end = LineEnd::None;       // None: the last line of a file without a last line end
        LineForm form = LineForm::Written;
        bool removed = false;
    };
    struct Section {
        std::string name;                                     // as first written
        std::unordered_map<std::string, std::size_t> values;  // lower-case name -> its line
        std::size_t insertAfter = kNone;                      // kNone: at the start of the file
    };

    // Where the parser stands: the section of the line (kNoSection below a
    // header that cannot be read) and whether it is the first part of that
    // section (where new values go).
    struct ParseState {
        std::size_t section = 0;  // the product key until a header is seen
        bool firstPart = true;
    };

    std::size_t SectionIndex(std::string_view name) const;
    std::size_t AddSection(std::string_view name, std::size_t insertAfter);
    std::size_t AppendLine(Line line);
    std::size_t InsertLine(std::size_t after, Line line);
    void ParseLine(std::size_t begin, std::size_t size, LineEnd end, ParseState& at);
    std::string_view TextOf(const Line& line) const;

    std::string source_;  // the text read as UTF-8, less a byte order mark (with a fault: the bytes read)
    std::vector<Line> lines_;
    std::vector<RegValue> values_;
    std::size_t head_ = kNone;
    std::size_t tail_ = kNone;
    std::vector<Section> sections_;  // [0] is the product key
    std::unordered_map<std::string, std::size_t> sectionIndex_;
    std::vector<IniDuplicate> duplicates_;
    std::vector<std::string> unreadHeaders_;
    LineEnd lineEnd_ = LineEnd::Lf;  // the end of the file's first line
    FileEncoding encoding_ = FileEncoding::Utf8;
    std::string fault_;
};

}  // namespace nv
