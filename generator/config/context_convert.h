#pragma once
// Conversion of context files written in older layouts. Each converter
// starts from the default record, copies the fields its layout holds and
// converts the DSCP values; the result has the current version word.
#include <cstddef>
#include <cstdint>

#include "generator/config/context_record.h"

namespace nv {

inline constexpr uint32_t kContextVersion2012 = 0x01000000u;
inline constexpr uint32_t kContextVersion21 = 0x20100000u;
inline constexpr uint32_t kContextVersion22 = 0x20200000u;
inline constexpr uint32_t kContextVersion23 = 0x20300000u;
inline constexpr uint32_t kContextVersion24 = 0x20320000u;

inline constexpr std::size_t kContextSize2012 = 40600;
inline constexpr std::size_t kContextSize21 = 81704;
inline constexpr std::size_t kContextSize22 = 81712;
inline constexpr std::size_t kContextSize23 = 82096;
inline constexpr std::size_t kContextSize24 = 60320;

// Dotted text of an IPv4 address held in network byte order: the four bytes
// in memory order.
void Ipv4DottedText(const uint8_t* fourBytes, char* out, std::size_t outSize);

}  // namespace nv

// Row converters: the current row (or traffic block) from the older one.
void ConvertCnxV20(GeneratorParameters& cur, const uint8_t* oldBlock);  // 676-byte traffic block
void ConvertCnxV21(CnxParameters& cur, const uint8_t* oldRow);          // 2,240 bytes
void ConvertCnxV23(CnxParameters& cur, const uint8_t* oldRow);          // 2,248 bytes
void ConvertCnxV24(CnxParameters& cur, const uint8_t* oldRow);          // 1,568 bytes

// Record converters; old holds at least the layout's size in bytes. They
// always succeed and return true.
bool ConvertContextV2012(ContextRecord& out, const uint8_t* old);
bool ConvertContextV210(ContextRecord& out, const uint8_t* old);
bool ConvertContextV22(ContextRecord& out, const uint8_t* old);
bool ConvertContextV23(ContextRecord& out, const uint8_t* old);
bool ConvertContextV24(ContextRecord& out, const uint8_t* old);
