/*
 * Maps string numbers to texts through one constant array kept in ascending order of number, which
 * ToolString searches by binary search; a number the array lacks yields an empty text, not a null
 * pointer. ToolStringTableIsSorted checks the order that search depends on, so an entry put out of
 * place or a repeated number shows up as a false result instead of as lookups that silently miss.
 * Some texts are printf formats whose %d and %s the callers fill in.
 */
#include "tool/resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the table: the string number and its text, a string literal with static storage, so
// the pointer stays valid for the whole program.
struct StringEntry {
    int id;
    const char* text;
};

// Sorted by number.
constexpr StringEntry kStrings[] = {
    {104, "Windows sockets initialization failed."},
    {229, "You can select up to 7 columns in the \"Sender Traffic + Statistics\" tab."},
    {230, "You can select up to 5 columns in the \"Receiver Traffic + Statistics\" tab."},
    {57344, "Automaton"},
    {59145, "Edit Mode"},
    {61216, "You can't specify more than 5 items."},
    {61217, "You can't specify more than 7 items."},
    {61218, "Only one instance of the Automation Tool for Netvolley V2 can be active."},
    {61219, "Application error: failure of the protection mechanism avoiding multiple instances."},
    {61220, "You can open 20 scenarios at the same time only. Please close some scenarios to open a new one."},
    {61223, "Error: impossible to run the scenario. Your version of Netvolley V2 is not compatible with the Automation Tool. Please contact Korvex for upgrade."},
    {61229, "Error: can't create the scenario file."},
    {61230, "Error: can't open the scenario file. \nReturned error code: %d. \nReturned error text: %s"},
    {61231, "Do you want to save changes for the scenario \"%s\" ?"},
    {61232, "The file '%s' is not a valid scenario file usable by the Automation Tool for Netvolley V2."},
    {61233, "The file '%s' is already opened"},
    {61234, "Error: impossible to create the results file."},
    {61235, "Are you sure you want to close the Automation Tool for Netvolley V2?"},
    {61236, "A scenario is running. Are you sure you want to close the Automation Tool for Netvolley V2?"},
    {61238, "Error: can't create the text file."},
    {61239, "You can't write more than 5000 lines for each part"},
    {61240, "You must specify two filenames to save the Sender and Receiver part results."},
    {61241, "You must specify a filename to save the results of the scenario."},
    {61242, "The number of seconds must be bigger than 0."},
    {61246, "Data link failed with Netvolley V2.\n(RPC error code is %d at %02dh%02dmn%02ds)"},
    {61247, "Can't connect to Netvolley V2 RPC Server on port %s. Return error code: %d"},
    {61248, "You must select at least one connection"},
    {61249, "Note: the max size must be an integer bigger than 0."},
    {61250, "You must specify a filename, a max size and select at least one connection and data types to export."},
    {61251, "Note: the context files of the Netvolley V2 application have the \".ctx\" extension."},
    {61252, "Please specify a filename as context file."},
    {61253, "Counter must be an integer bigger than 0."},
    {61255, "You must specify at least one parameter among Protocol,Port, Receiving Mode and IP Address."},
    {61256, "Use an integer between 1 and 65535 to specify the port number."},
    {61257, "Use an integer between 1 and 60 to specify the refresh time."},
    {61258, "Use an integer between 1 and 60 to specify the throughput sampling period."},
    {61259, "You must specify a data volume to generate on the connection(s)."},
    {61260, "The data volume must be bigger than 0."},
    {61261, "The duration must be bigger than 0."},
    {61262, "You must specify a mean throughput to generate on the connection(s)."},
    {61263, "The mean throughput must be bigger than 0."},
    {61264, "Use an integer between 1 and 65535 to specify the packet size."},
    {61265, "The inter packet delay must be a positive integer or 0 (no delay)."},
    {61266, "Specify the Absorber File"},
    {61267, "Specify the Echoer File"},
    {61271, "You must select at least one statistic column."},
    {61272, "You must specify a command line"},
    {61295, "This text holds characters that a scenario file can't store. Please use another name or path."},
    {61296, "This path is longer than the %d characters that a scenario line can hold."},
    {61297, "Use a hexadecimal value between 00 and 3F to specify the DSCP."},
};

}  // namespace

const char* ToolString(int id) {
    // lower_bound works only on kStrings in ascending order of number; it returns the first entry
    // whose number is not below id, comparing an entry against the bare int.
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, int v) { return e.id < v; });
    // The entry found is a match only when its number equals id. For example, 61254, which the
    // table lacks, lands on 61255 and gives "", and any id above 61297 lands on the end and also
    // gives "".
    return (it != std::end(kStrings) && it->id == id) ? it->text : "";
}

bool ToolStringTableIsSorted() {
    // adjacent_find looks for the first neighbouring pair whose numbers do not strictly increase.
    // Finding none proves ascending order with no repeated number, which is what ToolString's
    // search needs. An empty table also counts as sorted.
    return std::adjacent_find(std::begin(kStrings), std::end(kStrings),
                              [](const StringEntry& a, const StringEntry& b) { return a.id >= b.id; }) ==
           std::end(kStrings);
}
