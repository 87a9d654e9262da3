#pragma once
// Checks a record read from a file before the program uses it. A value that
// would be used as an index into a table, as a choice among fixed ones, as a
// divisor or a timer period unchecked (and a text without its terminating
// zero) is brought back to a usable value, and each such replacement is
// named so that the load can tell the person. Sizes are kept as read: the
// size fields show them red and a start refuses them with their range, so a
// later Save writes back what the file held. So are row values their fields
// refuse, laws the law editor refuses, and settings their dialogs refuse
// (the file-downloading port, the echo time-outs, the buffer sizes): each
// is named.
#include <string>
#include <vector>

#include "generator/config/context_record.h"

namespace nv {

// The part of the record a replaced value belongs to: a partial load tells
// only the replacements of the part it applies.
enum class ContextPart { General, Sender, Receiver };

// What the load did with a value it names.
enum class FixKind {
    Replaced,    // brought back to a usable value
    KeptLaw,     // a law the law editor refuses (shown red there); a row
                 // drawing from it is refused at its start
    KeptValue,   // a row's value its field refuses (shown red there); the
                 // row is refused at its start
    KeptSetting  // a setting outside what its dialog takes (shown red there)
};

struct ContextFix {
    ContextPart part = ContextPart::General;
    std::string text;  // "Sender connection 3, protocol: 7, replaced by 0 (TCP)"
    FixKind kind = FixKind::Replaced;
};

// Returns the number of values that were replaced; fixes (when given)
// receives one entry for each of them, one for each law whose values the
// law editor refuses, one for each row value its field refuses and one for
// each setting its dialog refuses (the last three kept as read).
int ValidateContext(ContextRecord& ctx, std::vector<ContextFix>* fixes = nullptr);

// The text that tells the person what a load of path replaced, limited to
// the parts the load applies (all of them, or the sender or receiver part
// of a partial load); "" when there is nothing to tell.
std::string ReplacementNotice(const std::vector<ContextFix>& fixes, const std::string& path, bool partial,
                              bool senderPart);

}  // namespace nv
