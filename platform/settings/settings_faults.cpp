#include "platform/settings/settings_faults.h"

namespace nv {

namespace {

std::string Where(const std::filesystem::path& file, std::string_view section) {
    return "in [" + std::string(section) + "] of '" + file.string() + "'";
}

// Why a line that begins with '[' is no header that can be read.
std::string HeaderFault(const std::string& line) {
    const std::size_t close = line.find(']');
    if (close == std::string::npos) return "its closing ']' is missing";
    if (line.back() != ']') return "text follows its ']'";
    return "it names no section";
}

}  // namespace

std::string WrittenLine(const RegValue& v) {
    return v.line.empty() ? UsualLine(v) : v.line;
}

std::vector<std::string> LayoutFaultTexts(std::string_view program, const std::filesystem::path& file,
                                          const IniDocument& doc, std::string_view readSection) {
    std::vector<std::string> texts;
    const std::string name(program);
    const std::string read(readSection);
    if (!doc.fault().empty()) {
        texts.push_back(name + " can't read the settings file '" + file.string() + "': " + doc.fault() +
                        ". None of its settings is read and the defaults are used; the file is left as it is "
                        "(saved as UTF-8 or UTF-16 text, it is read).");
        return texts;
    }
    for (const std::string& line : doc.unreadHeaders()) {
        texts.push_back(name + " can't read the line " + line + " of '" + file.string() + "' as a section header (" +
                        HeaderFault(line) +
                        "): it and the lines below it, up to the next header, are left as written and not read; "
                        "the settings are read in [" +
                        read + "] under its own header, and the default of each one not found there is used.");
    }
    for (const RegValue& v : doc.ValuesOf("")) {
        texts.push_back(name + " doesn't read the setting " + WrittenLine(v) + " of '" + file.string() +
                        "': it stands outside any section (the settings are read in [" +
                        std::string(readSection) + "]); it is left as written, and the value in [" +
                        std::string(readSection) + "], or its default, is used.");
    }
    for (const IniDuplicate& d : doc.duplicates()) {
        const RegValue* first = doc.Find(d.section, d.name);
        const std::string section =
            d.section.empty() ? "outside any section of '" + file.string() + "'" : Where(file, d.section);
        texts.push_back(name + " reads the setting " + d.name + " once " + section + ": the first line, " +
                        (first ? WrittenLine(*first) : d.name) + ", is used; the later line " + d.line +
                        " is left as written and not read.");
    }
    return texts;
}

std::string UnreadableNumberText(std::string_view program, const std::filesystem::path& file,
                                 std::string_view section, const RegValue& v, int64_t def) {
    return std::string(program) + " can't read the setting " + WrittenLine(v) + " " + Where(file, section) +
           " as a number (decimal, 0x hexadecimal or dword:XXXXXXXX); it is left as written and the "
           "default " +
           std::to_string(def) + " is used.";
}

std::string OutOfRangeText(std::string_view program, const std::filesystem::path& file,
                           std::string_view section, const RegValue& v, int64_t lo, int64_t hi,
                           int64_t used) {
    return std::string(program) + " can't use the setting " + WrittenLine(v) + " " + Where(file, section) +
           ": it must be " + std::to_string(lo) + " to " + std::to_string(hi) +
           "; it is left as written and " + std::to_string(used) + " is used.";
}

std::string ReadAsMissingText(std::string_view program, const std::filesystem::path& file,
                              std::string_view section, const RegValue& v, int64_t def) {
    return std::string(program) + " reads the setting " + WrittenLine(v) + " " + Where(file, section) +
           " as missing (0xFFFFFFFF, also written -1, marks a missing value); the default " +
           std::to_string(def) + " is written in its place and used.";
}

}  // namespace nv
