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
// hexadecimal digits: it reads as that DWORD and is written back as the
// person wrote it. A value that is none of these is kept as an unquoted
// string, written back exactly as it was, so a hand-edited file loses
// nothing and reads as "wrong type" where a DWORD is expected.
//
// Whatever else a person writes stays where it was written when the file is
// written back: a UTF-8 byte order mark at the start (editors write one),
// comments and blank lines, lines that cannot be read, a section header that
// cannot be read with the lines below it, and a value written a second time
// in its section (the first one holds; duplicates() lists the others).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

enum class RegType : uint8_t { Dword, String };

struct RegValue {
    std::string name;
    RegType type = RegType::String;
    uint32_t dword = 0;
    std::string text;
    std::string written;  // a hand-written form that is kept as written (empty: the usual form)
};

// A line of the file that is no value of its section: kept as written (less
// trailing blanks) in front of values[before].
struct KeptLine {
    std::size_t before = 0;
    std::string text;
};

struct RegSection {
    std::string name;  // "" for the product key itself; the header line as written when unreadable
    std::vector<RegValue> values;
    std::vector<KeptLine> kept;
    bool unreadable = false;  // a header that cannot be read: every line below it is kept, none is read
    bool blankBefore = true;  // a blank line separates the header from the lines above it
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

class IniDocument {
public:
    // Never fails: lines that cannot be read are dropped.
    static IniDocument Parse(std::string_view bytes);
    std::string Serialize() const;

    const RegSection* FindSection(std::string_view name) const;
    RegSection& EnsureSection(std::string_view name);
    // A section written more than once is one section: its values are those
    // of every part, and a new value goes into its first part.
    const RegValue* Find(std::string_view section, std::string_view name) const;
    std::vector<RegValue> ValuesOf(std::string_view section) const;
    // Replaces the value of that name (any letter case) or appends it.
    // Refuses names that the text form cannot hold.
    bool Set(std::string_view section, const RegValue& value);
    bool Remove(std::string_view section, std::string_view name);
    const std::vector<RegSection>& sections() const { return sections_; }
    const std::vector<IniDuplicate>& duplicates() const { return duplicates_; }
    // Whether the file began with a UTF-8 byte order mark (written back).
    bool byteOrderMark() const { return bom_; }

    static bool ValidName(std::string_view name);

private:
    std::vector<RegSection> sections_;
    std::vector<IniDuplicate> duplicates_;
    bool bom_ = false;
};

}  // namespace nv
