#pragma once
// The encodings a settings file is read and written in. A file is UTF-8
// text, with or without the byte order mark editors put in front, or UTF-16
// text of either byte order behind its byte order mark (the form Windows
// editors and registry exports write). Its lines are read as UTF-8 either
// way, and written back in the file's own encoding, so that every line that
// stays the same keeps its bytes.
//
// What cannot be read as text of these forms (UTF-16 that breaks off, UTF-32,
// a NUL byte, which no text holds) is not read at all, and never written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nv {

enum class FileEncoding : uint8_t { Utf8, Utf8WithMark, Utf16Le, Utf16Be };

struct FileText {
    FileEncoding encoding = FileEncoding::Utf8;
    std::string text;   // the lines as UTF-8 (of a UTF-8 file: its bytes after the mark)
    std::string fault;  // why the bytes are no text that can be read; empty when they are
};

FileText DecodeFileText(std::string_view bytes);

// The bytes of text in the encoding, its byte order mark in front where the
// encoding has one. Text for a UTF-16 file must be UTF-8 (Utf8Length).
std::string EncodeFileText(std::string_view text, FileEncoding encoding);

// The length of the UTF-8 sequence of one character at the start of text;
// 0 when it begins with no such sequence (a stray byte, an overlong form, a
// surrogate, a code point past U+10FFFF).
std::size_t Utf8Length(std::string_view text);

bool IsUtf16(FileEncoding encoding);

}  // namespace nv
