#pragma once
// The values a connection row stores that the row's own fields would refuse
// (a fixed delay of -1 ms, a TTL past two hexadecimal digits, a packets
// number past eight digits), decided in one place: a context load names
// them, the row's fields show them whole and red, and the row is refused at
// its start with the first of them, on its row and in its export's ERROR
// line. Only the values the row's settings use are looked at (the delay of
// the delay mode chosen, the packets number of the packets generator), as
// the fields of the other modes are greyed and judge nothing. Sizes and laws
// have their own rules (packet_size_rule, law_choice_rule).
#include <string>
#include <vector>

#include "generator/config/context_record.h"

namespace nv {

struct RefusedRowValue {
    const char* field = "";  // "fixed delay (ms)"
    long long value = 0;     // as stored
    long long lo = 0;        // what the field takes
    long long hi = 0;
    bool hex = false;        // the field takes hexadecimal digits
};

// generator: whether the row's traffic generator parameters are in use
// (a sender row in the unitary mode, a receiver row in the Generator mode).
std::vector<RefusedRowValue> RefusedRowValues(const CnxParameters& row, bool receiver, bool generator);

// The values a start of the row would use: a sender row's in the mode
// given, a receiver row's in its working mode.
std::vector<RefusedRowValue> RefusedSenderValues(const CnxParameters& row, bool unitaryMode);
// The same for a run that took its protocol when it started: the row's own
// protocol field may change meanwhile and is not read.
std::vector<RefusedRowValue> RefusedSenderValues(const CnxParameters& row, bool unitaryMode, int32_t protocol);
std::vector<RefusedRowValue> RefusedReceiverValues(const CnxParameters& row);

// "fixed delay (ms): -1, out of range (0 to 9,999)"; a hexadecimal field
// gives both forms: "TTL: 99999 (0x1869F), out of range (0x00 to 0xFF)".
std::string RefusedRowValueText(const RefusedRowValue& v);

// What a refused sender row shows: "Connection failed: the fixed delay (ms)
// -1 is out of range (0 to 9,999)."
std::string RefusedRowStatusText(const RefusedRowValue& v);

}  // namespace nv
