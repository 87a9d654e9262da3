#pragma once
// Short texts of measured and configured values: volumes, bit and packet
// rates, durations, law ranges and descriptions, grouped integers, one-line
// column labels, and one byte typed as hexadecimal digits.
//
// Texts never depend on the C or Qt locale: the decimal mark is always '.'.
// Volumes and bit rates follow a unit system: 0 decimal (steps of 1,000),
// any other value binary (steps of 1,024). The functions without a unit
// argument use the current "UsedUnit" setting (g_GeneratorUsedUnit).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/shared/column_names.h"
#include "generator/config/context_record.h"

namespace nv {

// Unit words of the second to fifth level (index 0..3) of a unit system.
const char* VolumeUnitWord(int usedUnit, int index);
const char* RateUnitWord(int usedUnit, int index);

std::string VolumeText(uint64_t bytes, int usedUnit);
std::string BitRateText(double bitsPerSecond, int usedUnit);
std::string PacketRateText(double packetsPerSecond);
std::string DurationText(uint64_t milliseconds);
// use: LAW_TABLE_START_TIME / LAW_TABLE_DELAY (durations) or LAW_TABLE_VOLUME.
std::string LawRangeText(const LawGenerator& law, int use, int usedUnit);
// The same without "Range: ": "<minimum> to <maximum>".
std::string LawSpanText(const LawGenerator& law, int use, int usedUnit);
std::string ThousandsText(int64_t value);
// A figure written for people in a sentence (limits, results): rounded to
// the nearest whole number, its digits grouped by threes with ','
// ("2,500,000", "-1,500", "0"); a figure beyond the 64-bit range as "%.1e".
std::string GroupedText(double value);
// The name of a law kind ("Uniform Law" ...), nullptr for a kind above 3.
const char* LawKindName(uint32_t kind);
// Writes the description of the entry's law kind and range; a kind above 3
// leaves it unchanged.
void BuildLawDescription(LawEntry& entry, int use, int usedUnit);

// The current unit system.
int CurrentUsedUnit();

// Copies text into a caller's buffer of size bytes, cut and terminated.
void CopyText(std::string_view text, char* out, std::size_t size);

}  // namespace nv

// The buffer forms write into a caller's buffer of outSize bytes (50 holds
// every text), using the current unit system.
void FormatVolume(uint64_t bytes, char* out, std::size_t outSize);
void FormatBitRate(double bitsPerSecond, char* out, std::size_t outSize);
void FormatPacketRate(double packetsPerSecond, char* out, std::size_t outSize);
void FormatDuration(uint64_t milliseconds, char* out, std::size_t outSize);
void FormatLawRange(char* out, std::size_t outSize, const LawGenerator& law, int use);
void BuildLawDescription(LawEntry& entry, int use);
void FormatThousands(int64_t value, std::string& out);
// 0..255 for one or two hexadecimal digits, else -1.
int ParseHexByte(std::string_view text);

template <std::size_t N>
void FormatVolume(uint64_t bytes, char (&out)[N]) {
    FormatVolume(bytes, out, N);
}
template <std::size_t N>
void FormatBitRate(double bitsPerSecond, char (&out)[N]) {
    FormatBitRate(bitsPerSecond, out, N);
}
template <std::size_t N>
void FormatPacketRate(double packetsPerSecond, char (&out)[N]) {
    FormatPacketRate(packetsPerSecond, out, N);
}
template <std::size_t N>
void FormatDuration(uint64_t milliseconds, char (&out)[N]) {
    FormatDuration(milliseconds, out, N);
}
template <std::size_t N>
void FormatLawRange(char (&out)[N], const LawGenerator& law, int use) {
    FormatLawRange(out, N, law, use);
}
