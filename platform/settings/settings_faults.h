#pragma once
// The texts that tell a person how a program read what they wrote in a
// settings file, where it did not read a line as written: a file that is no
// text it reads, a section header it cannot read, a value outside
// any section, a value written twice, a value it cannot read as a number, a
// number outside what the setting takes. Each names the program, the file,
// the section, the line as written and what is used instead; each program
// traces them and writes them to its event log, once per start.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/ini_document.h"

namespace nv {

// The value as it stands in the file: its line as written (less outer
// blanks), or "NAME=text" in the usual form for a value the program set.
std::string WrittenLine(const RegValue& v);

// A file that cannot be read as text (and nothing else then); else the
// section headers that cannot be read, the values outside any section (the
// program reads its settings in readSection) and the values written twice
// in any section of the file.
std::vector<std::string> LayoutFaultTexts(std::string_view program, const std::filesystem::path& file,
                                          const IniDocument& doc, std::string_view readSection);

// A value that is no number where a number is read; def is used.
std::string UnreadableNumberText(std::string_view program, const std::filesystem::path& file,
                                 std::string_view section, const RegValue& v, int64_t def);

// A number outside lo to hi; used is what the program holds instead.
std::string OutOfRangeText(std::string_view program, const std::filesystem::path& file,
                           std::string_view section, const RegValue& v, int64_t lo, int64_t hi, int64_t used);

// 0xFFFFFFFF, which counts as missing: def is written in its place and used.
std::string ReadAsMissingText(std::string_view program, const std::filesystem::path& file,
                              std::string_view section, const RegValue& v, int64_t def);

}  // namespace nv
