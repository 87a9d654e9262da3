/*
 * Rebuilds a law entry's description: keeps its first line with each "law" made "Law", then
 * appends the range text for the given use, cut to the field.
 */
#include "generator/format/law_description.h"

#include <cstring>
#include <string>

#include "generator/format/value_text.h"

namespace nv {

void RefreshLawDescription(LawEntry& entry, int use) {
    std::string text(entry.Description, strnlen(entry.Description, sizeof(entry.Description)));
    for (std::size_t at = text.find("law"); at != std::string::npos; at = text.find("law", at + 3)) text[at] = 'L';
    const std::size_t lineEnd = text.find('\n');
    // A description without a newline keeps nothing, leaving the range alone.
    text = lineEnd == std::string::npos ? std::string() : text.substr(0, lineEnd + 1);
    char range[96] = {};
    FormatLawRange(range, entry.Generator, use);
    text += range;
    CopyText(text, entry.Description, sizeof(entry.Description));
}

}  // namespace nv
