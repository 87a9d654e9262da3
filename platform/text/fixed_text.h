#pragma once
// Texts inside fixed records: copied in with a bound, read out with strnlen.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace nv {

// Length of the text in a field of n bytes: up to the first NUL, at most n.
inline std::size_t FieldLength(const char* field, std::size_t n) { return strnlen(field, n); }

template <std::size_t N>
inline std::string_view FieldText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

inline std::string_view FieldText(const char* field, std::size_t n) {
    return std::string_view(field, strnlen(field, n));
}

// Copies src into a field of n bytes, always terminated; a longer text is cut
// at n-1 bytes. The rest of the field is left as it was, so pad bytes survive.
// Returns false when the text had to be cut.
inline bool CopyToField(char* field, std::size_t n, std::string_view src) {
    if (n == 0) return src.empty();
    std::size_t len = src.size() < n - 1 ? src.size() : n - 1;
    // An empty view may hold no pointer at all.
    if (len != 0) std::memcpy(field, src.data(), len);
    field[len] = '\0';
    return len == src.size();
}

template <std::size_t N>
inline bool CopyToField(char (&field)[N], std::string_view src) {
    return CopyToField(field, N, src);
}

// Whether src fits into a field of n bytes with its terminator.
inline bool FitsField(std::string_view src, std::size_t n) { return src.size() < n; }

}  // namespace nv
