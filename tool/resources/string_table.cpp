#include "tool/resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace {

struct StringEntry {
    int id;
    const char* text;
};

// Sorted by number.
constexpr StringEntry kStrings[] = {
    {104, "Windows sockets initialization failed."},
    {57344, "Automaton"},
    {59145, "Edit Mode"},
    {61218, "Only one instance of the Automation Tool for Netvolley V2 can be active."},
    {61219, "Application error: failure of the protection mechanism avoiding multiple instances."},
    {61220, "You can open 20 scenarios at the same time only. Please close some scenarios to open a new one."},
    {61229, "Error: can't create the scenario file."},
    {61230, "Error: can't open the scenario file. \nReturned error code: %d. \nReturned error text:%s"},
    {61231, "Do you want to save changes for the scenario \"%s\" ?"},
    {61232, "The file '%s' is not a valid scenario file usable by the Automation Tool for Netvolley V2."},
    {61233, "The file '%s' is already opened"},
    {61235, "Are you sure you want to close the Automation Tool for Netvolley V2?"},
    {61236, "A scenario is running. Are you sure you want to close the Automation Tool for Netvolley V2?"},
    {61238, "Error: can't create the text file."},
    {61239, "You can't write more than 5000 lines for each part"},
};

}  // namespace

const char* ToolString(int id) {
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, int v) { return e.id < v; });
    return (it != std::end(kStrings) && it->id == id) ? it->text : "";
}

bool ToolStringTableIsSorted() {
    return std::adjacent_find(std::begin(kStrings), std::end(kStrings),
                              [](const StringEntry& a, const StringEntry& b) { return a.id >= b.id; }) ==
           std::end(kStrings);
}
