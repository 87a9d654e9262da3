/*
 * Checks the numeric values a connection row stores against the ranges its fields accept, and
 * phrases each value that falls outside its range. A Collector gathers every out-of-range value in
 * check order, so a caller that takes the first entry gets the first field checked. RowValues
 * picks the checks a row's settings actually use, and CheckGenerator uses the ModeFields tables to
 * look only at the fields of the chosen fill and delay modes. Figure, Stored and Range build the
 * pieces of text that the two public text functions join.
 */
#include "generator/config/row_value_rules.h"

#include <cstdio>

namespace nv {

namespace {

// Accumulates refused values in the order Check is called; nothing is removed, and an empty out
// means every checked value is in range.
class Collector {
public:
    std::vector<RefusedRowValue> out;

    // Both bounds are inclusive: with lo 1 and hi 65535, a port of 0 or 65536 is recorded and 1 or
    // 65535 is not. The stored value, range and hex flag are copied into the entry so the text
    // functions need nothing else.
    void Check(const char* field, long long value, long long lo, long long hi, bool hex = false) {
        if (value < lo || value > hi) out.push_back({field, value, lo, hi, hex});
    }
};

// The fields of the chosen mode of a group (fixed, randomized, alternated,
// ramp), in the order the dialog shows them.
struct ModeFields {
    // Up to three labels; the first nullptr ends the list, so a mode with one field stops after
    // one check.
    const char* names[3];
    // Member pointers parallel to names, read from the GeneratorParameters passed to CheckMode.
    int32_t GeneratorParameters::*values[3];
};

// The mode value indexes modes directly, so the tables must stay in the order fixed, randomized,
// alternated, ramp. Values outside MODE_FIXED..MODE_RAMP are skipped rather than used as an index
// past the four entries.
void CheckMode(Collector& c, const GeneratorParameters& g, int32_t mode, const ModeFields (&modes)[4],
               long long lo, long long hi, bool hex) {
    if (mode < MODE_FIXED || mode > MODE_RAMP) return;  // a law, or a mode the load replaced
    const ModeFields& m = modes[mode];
    for (int k = 0; k < 3 && m.names[k]; ++k) c.Check(m.names[k], g.*(m.values[k]), lo, hi, hex);
}

using GP = GeneratorParameters;

// Every fill byte is checked against 0x00..0xFF and shown in hexadecimal; the ramp mode is the
// only one that checks three fields.
constexpr ModeFields kFillModes[4] = {
    {{"fixed fill byte", nullptr, nullptr}, {&GP::FillFixed, nullptr, nullptr}},
    {{"random fill byte min", "random fill byte max", nullptr}, {&GP::FillRandomMin, &GP::FillRandomMax, nullptr}},
    {{"alternate fill byte 1", "alternate fill byte 2", nullptr},
     {&GP::FillAlternateFirst, &GP::FillAlternateSecond, nullptr}},
    {{"ramp fill byte from", "ramp fill byte to", "ramp fill byte step"},
     {&GP::FillRampFrom, &GP::FillRampTo, &GP::FillRampStep}},
};

// Delay fields are checked against 0..9999 ms in decimal, whichever mode is chosen.
constexpr ModeFields kDelayModes[4] = {
    {{"fixed delay (ms)", nullptr, nullptr}, {&GP::DelayFixed, nullptr, nullptr}},
    {{"random delay min (ms)", "random delay max (ms)", nullptr}, {&GP::DelayRandomMin, &GP::DelayRandomMax, nullptr}},
    {{"alternate delay 1 (ms)", "alternate delay 2 (ms)", nullptr},
     {&GP::DelayAlternateFirst, &GP::DelayAlternateSecond, nullptr}},
    {{"ramp delay min (ms)", "ramp delay max (ms)", "ramp delay step (ms)"},
     {&GP::DelayRampMin, &GP::DelayRampMax, &GP::DelayRampStep}},
};

// Only the values the generator type uses are checked. The packets number applies to the packets
// generator, fill bytes to every type except file, and the loop counter and idle time to the file
// generator. Delay, DSCP and TTL are always checked, and each throughput value only when its
// switch is on.
void CheckGenerator(Collector& c, const GeneratorParameters& g) {
    if (g.GeneratorType == GENERATOR_PACKETS) c.Check("packets number", g.PacketsNumber, 0, 99999999);
    if (g.GeneratorType != GENERATOR_FILE) CheckMode(c, g, g.FillMode, kFillModes, 0x00, 0xFF, true);
    if (g.GeneratorType == GENERATOR_FILE) {
        c.Check("loop counter", g.LoopCount, 1, 99);
        c.Check("idle time between loops (s)", g.LoopIdleSeconds, 0, 99);
    }
    CheckMode(c, g, g.DelayMode, kDelayModes, 0, 9999, false);
    c.Check("DSCP", g.Dscp, 0x00, 0x3F, true);
    c.Check("TTL", g.Ttl, 0x00, 0xFF, true);
    if (g.UseMeanThroughput) c.Check("mean throughput (kb/s)", g.MeanThroughputKbps, 8, 999999);
    if (g.UsePacketRate) c.Check("mean throughput (packets/s)", g.PacketsPerSecond, 1, 99999);
}

// 99999999 -> "99,999,999"; a hexadecimal value as 0x with two digits at least.
std::string Figure(long long v, bool hex) {
    char buf[48];
    // A negative hexadecimal value is printed in signed decimal, since %llX of a negative number
    // would print its two's-complement bits.
    if (hex) {
        if (v < 0) {
            std::snprintf(buf, sizeof buf, "%lld", v);
        } else {
            std::snprintf(buf, sizeof buf, "0x%02llX", v);
        }
        return buf;
    }
    // Grouping works on the magnitude, and the sign is put back at the end. For 99999999 (8
    // digits), a comma goes before index 2 and index 5, where the count of digits left is a
    // multiple of 3, giving 99,999,999.
    std::snprintf(buf, sizeof buf, "%lld", v < 0 ? -v : v);
    std::string digits = buf, grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return (v < 0 ? "-" : "") + grouped;
}

// The stored value is always given in plain decimal without grouping. A hexadecimal field adds its
// hex form, so a DSCP of 64 reads "64 (0x40)".
std::string Stored(const RefusedRowValue& v) {
    std::string text = std::to_string(v.value);
    if (v.hex && v.value >= 0) text += " (" + Figure(v.value, true) + ")";
    return text;
}

// Both bounds use the field's own notation, e.g. "0x00 to 0x3F" for DSCP or "0 to 9,999" for a
// delay.
std::string Range(const RefusedRowValue& v) { return Figure(v.lo, v.hex) + " to " + Figure(v.hi, v.hex); }

// protocol is read only for a sender row. The receiver branches use the working mode for the port
// and skip the source port altogether.
std::vector<RefusedRowValue> RowValues(const CnxParameters& row, bool receiver, bool generator, int32_t protocol) {
    Collector c;
    // A receiver uses its port unless its working mode is disabled. A sender uses its port unless
    // the protocol is ICMP, which has no ports.
    const bool portUsed = receiver ? row.WorkingMode != kModeDisable : protocol != kProtocolIcmp;
    // A stored port out of range is named and refused as every other value
    // (a port the record marks invalid but holds in range, a field left
    // empty, is refused where the row is shown).
    if (portUsed) c.Check("port", row.Port, 1, 65535);
    // The source port is checked only for a sender that enables it on a port-based protocol.
    if (!receiver && row.UseSourcePort && protocol != kProtocolIcmp) c.Check("source port", row.SourcePort, 1, 65535);
    if (generator) CheckGenerator(c, row.Generator);
    return c.out;
}

}  // namespace

std::vector<RefusedRowValue> RefusedRowValues(const CnxParameters& row, bool receiver, bool generator) {
    // Receivers pass protocol 0 because RowValues never reads the protocol for a receiver.
    return RowValues(row, receiver, generator, receiver ? 0 : row.Protocol);
}

std::vector<RefusedRowValue> RefusedSenderValues(const CnxParameters& row, bool unitaryMode) {
    // Takes the protocol from the row as it is now.
    return RowValues(row, false, unitaryMode, row.Protocol);
}

// Takes the caller's protocol instead of row.Protocol, so a change to the row's protocol field
// during a run does not change which ports are checked.
std::vector<RefusedRowValue> RefusedSenderValues(const CnxParameters& row, bool unitaryMode, int32_t protocol) {
    return RowValues(row, false, unitaryMode, protocol);
}

std::vector<RefusedRowValue> RefusedReceiverValues(const CnxParameters& row) {
    // A receiver's generator parameters are checked only in the Generator working mode.
    return RefusedRowValues(row, true, row.WorkingMode == kModeGenerator);
}

std::string RefusedRowValueText(const RefusedRowValue& v) {
    // Appends nothing after the closing parenthesis, so callers such as RefusedSettingText can add
    // their own tail.
    return std::string(v.field) + ": " + Stored(v) + ", out of range (" + Range(v) + ")";
}

std::string RefusedRowStatusText(const RefusedRowValue& v) {
    return "Connection failed: the " + std::string(v.field) + " " + Stored(v) + " is out of range (" + Range(v) +
           ").";
}

}  // namespace nv
