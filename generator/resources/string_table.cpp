/*
 * Maps integer message ids to fixed English texts (error messages, prompts, tooltips and labels)
 * held in a constant array ordered by id. LoadStringText finds a text by binary search over that
 * array and returns an empty string when the id has no entry, so callers never receive a null
 * pointer. StringTableIsSorted checks the ordering that search depends on: ids must rise strictly
 * from one entry to the next. The array sits in an unnamed namespace, so no other translation unit
 * can name it, and these two functions are its only users here. Many texts are printf-style
 * templates whose placeholders the caller fills in after lookup.
 */
#include "generator/resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the table, pairing a numeric key with the text it names. Both members are plain
// values and every text is a string literal, so the whole array is a constexpr aggregate. It is
// built at compile time and needs no construction at startup. Lookup never changes it, so it can
// be read from any thread without coordination.
struct StringEntry {
    // The key compared by both functions; lookup looks only at this member, so the array's order
    // by id is what makes the binary search give correct answers. Ids are not contiguous. There
    // are gaps such as 110, 119 and 164, and a jump from 268 to 61271. Any id that falls in a gap,
    // or outside the range 11 to 61284, is reported as missing.
    int id;
    // Points at a string literal, so the text has static storage duration and stays valid for the
    // whole program; callers must neither free it nor write through it. Several texts carry
    // conversion specifiers such as %s, %d or %.2d. The number and types of arguments a caller
    // passes to a formatting function must match the specifiers in the text it uses, for example
    // two ints for the "random sizes %d to %d" entry. Embedded \n characters break the displayed
    // message into lines.
    const char* text;
};

// Sorted by number.
constexpr StringEntry kStrings[] = {
    {11,
     "Netvolley V2's help isn't available. The registry doesn't contain the required parameters.\nPlease "
     "contact the technical support for more details"},
    {12,
     "Netvolley V2's help isn't available. The registry doesn't contain the required key.\nPlease contact "
     "the technical support to update your computer"},
    {13,
     "Netvolley V2's help isn't available. The help file was not found in the starting directory of "
     "Netvolley V2."},
    {14,
     "Netvolley V2's help file date is not in conformance with the registry content.\nYou can find the help "
     "file on the web site of the maker or on the Netvolley V2 CD\nFor further information, please contact "
     "the technical support."},
    {15,
     "Netvolley V2's help can't be displayed due to an invalid registry content.\nPlease contact the "
     "technical support for more details\nwith the registry key name: %s."},
    {16,
     "Netvolley V2's help can't be displayed due to Acrobat reader timeout.\nYou can avoid this message by "
     "launching Acrobat Reader before Netvolley V2.\nIt may append on slow or busy PC. Another reason is "
     "Acrobat Reader has not been installed or the version is not compatible with Netvolley V2.\nIn this "
     "case, please download the latest version from the Adobe website."},
    {17,
     "Netvolley V2's help needs Acrobat Reader to be displayed but the Acrobat Reader application hasn't "
     "been found.\n\nTo install Acrobat Reader, you can download the latest version from the Adobe web "
     "site\nor use the Acrobat Reader version from the Netvolley V2's CDRom."},
    {18,
     "No error message was found to explain the error '%s'.\nPlease send this message to the technical "
     "support."},
    {101, "&About Netvolley..."},
    {106, "Connection aborted: Netvolley V2 can't create the Received Data file \"%s%s\"."},
    {107, "Connection aborted: Netvolley V2 can't open the file to send \"%s%s\"."},
    {108, "Connection failed: Netvolley V2 can't create this TCP socket."},
    {109, "Connection failed: Netvolley V2 can't create this UDP socket."},
    {111, "Connection pending: Netvolley V2 is waiting for the Remote response."},
    {112, "Connection reset: the Remote has reset this connection."},
    {113, "Connection failed: no response from the Remote. Please check your parameters."},
    {114, "This connection has been disabled."},
    {115, "The refresh delay should be included between 1 and 60 seconds."},
    {116, "The sampling delay should be included between 1 and 60 seconds."},
    {117, "The TCP timeout should be included between 1 and 9,999 ms."},
    {118, "The UDP timeout should be included between 1 and 9,999 ms."},
    {120, "TCP Window Size should be included between 1,024 and 1,073,741,823 bytes."},
    {122, "SO_RCVBUF should be included between 1,024 and 6,553,500."},
    {123, "SO_SNDBUF should be included between 0 and 6,553,500."},
    {124,
     "The dialog with Automation Tool is impossible. Automation Tool for Netvolley V2 will not work "
     "properly."},
    {125,
     "The dialog with Automation Tool is impossible. Automation Tool for Netvolley V2 will not work "
     "properly.\nPlease check if the TCP/IP port %s is available (used by RPC Stack)."},
    {126,
     "There is a active receiving operation. Wait the end of this operation before changing any parameter."},
    {127, "A background receiver process can not be interrupted. Please quit and restart Netvolley V2."},
    {128, "Invalid source port number. The port number must be included between 1 to 65,535."},
    {129, "File transfer aborted: the connection has been closed."},
    {130, "File transfer aborted: connection error."},
    {131, "Can't create Destination file '%s' (err %d)."},
    {132, "File transfer aborted: remote unreachable."},
    {133, "File transfer aborted: resource error."},
    {134, "File transfer aborted: internal error."},
    {135, "File transfer aborted: remote connection closed."},
    {136, "File transfer aborted: inactivity timeout"},
    {137, "Can't send the file."},
    {139, "File transfer aborted: protocol error."},
    {140, "File transfer aborted."},
    {141, "File transfer aborted: Remote file unknown."},
    {142,
     "File transfer aborted: error when writing the destination file.\n Check if the disk is not full or "
     "not."},
    {143, "The file transfer operation has been done successfully."},
    {144,
     "The port number defined for the \"File Downloading\" function is already used. Please, click on \"File "
     "Downloading\" in the menu to change this port number in order to enable this option."},
    {145, "File transfer receiver failed. To enable it, restart the application."},
    {146, "Only one instance of Netvolley V2 can run.\nPlease close the other instance."},
    {147, "Cannot start protection mechanism against multiple instances."},
    {148,
     "Winsock 2 is required.\nPlease refer your operating system documentation for the installation of "
     "Winsock 2."},
    {150, "Unable to get timer indication."},
    {151, "File downloading is in progress. The application can't be closed."},
    {152, "A background receiver process can not be interrupted. Please quit and restart Netvolley V2."},
    {153, "You should stop all incoming and outgoing connections before resetting the current context."},
    {154, "File downloading is in progress. Please retry later."},
    {155, "Invalid context file size."},
    {156, "The file [%s] is not a Netvolley V2 context. The file is unknown."},
    {157, "A scenario is running. Are you sure you want to close Netvolley V2?"},
    {158, "You should stop all incoming and outgoing connections before openning a context."},
    {159, "Can't create the context file."},
    {160, "Would you like to save the parameters changes?"},
    {161,
     "Netvolley V2 can't find the 'Aut_NVV2.exe' file to launch the Automation Tool.\nThe registry may not "
     "contain the up-to-date path to the 'Aut_NVV2.exe' file.\n\nLaunch 'Aut_NVV2.exe' to upgrade the "
     "registry. The setup has installed this file in the Netvolley V2 directory."},
    {162,
     "The current packet size is 1,460 Bytes.\nIt's the maximum non fragmented packet size for IPv4.\nTo "
     "continue to send non fragmented packets with IPv6, the maximum size should be 1,440 Bytes.\nWould you "
     "like Netvolley V2 changes the packet size to 1,440 Bytes ?"},
    {163, "Netvolley V2 can't read the file [%s]. Returned error: [%s]"},
    {165, "The file '%s' does not exist."},
    {166, "The file '%s' is empty. Select another file."},
    {167, "The mean throughput should be bigger than 7 KB/s."},
    {168, "Packets number is incorrect. You should enter digits only. Please, correct or cancel."},
    {169, "Inter packet delay is incorrect. You should enter digits only. Please, correct or cancel."},
    {170, "Netvolley V2 can't provide resource to wait for incoming data"},
    {175, "The system can't provide resource to generate the connection."},
    {176, "Do you want to remove all entries of the AutoComplete lists?"},
    {181, "Netvolley V2 can't open the export statistics file '%s'. Export of Statistics has been aborted."},
    {182, "The export stats file %s has reached the maximum size defined."},
    {183, "Problem: creation failed."},
    {184, "Connection has been disabled."},
    {185, "Problem: the port number is invalid."},
    {186, "Problem: the requested port is already used."},
    {187, "Problem: this port is already used by File Downloading."},
    {188, "Problem: Source IP Address or Host Name is missing."},
    {189, "Problem: invalid Source IP Address or Host Name."},
    {190, "Problem: the filename is missing."},
    {191, "Netvolley V2 Zentrel - Export Receiver Statistics (Application Level)"},
    {192, "Netvolley V2 Zentrel - Export Sender Statistics (Application Level)"},
    {194, "Clear on stop"},
    {195, "Parameters"},
    {196, "At least one connection is running. Are you sure you want to close Netvolley V2 Zentrel?"},
    {198, "The mean throughput shall be at least equal to 1 Pkt/s."},
    {199, "File not defined"},
    {200, "File defined: %s"},
    {201, "Traffic Generator Parameters"},
    {204, "You should reboot your computer to apply these new parameter's values."},
    {206, "Destination Parameters: IP Address or Host Name"},
    {207, "Destination Parameters: Port"},
    {208, "Destination Parameters: Protocol"},
    {209, "Listening To: Protocol"},
    {210, "Listening To: Port"},
    {211, "Coming From: Remote IP Address or Host Name"},
    {213,
     "Click to select the network interface and IP Version to use with the connection "
     "#%.2d\n__________________________________________________________________\n"},
    {214, "Export is enabled"},
    {215, "Export is running"},
    {216, "Export is stopped"},
    {217, "Export is disabled"},
    {218, "One unit is %s (Total time represented on the graphic: %s)"},
    {220, "TCP Receive Window Size (1,024 to 1,073,741,823 bytes)"},
    {221, "Click to copy the IP address from connection #01 to all connections"},
    {222, "Click to change the port number easily"},
    {223, "Click to select the same protocol for all connections"},
    {224, "Enable the export of Sender statistics"},
    {225, "Enable the export of Receiver statistics"},
    {226, "You should restart the Receiver part of Netvolley V2 to take the new sizes into account."},
    {227,
     "When the export of statistics is enabled, Netvolley V2 writes the selected statistics of selected "
     "connections in the file. The writing operation happens as soon as the connection is established. New "
     "statistics values are written at Refesh Time rate until the connection is finished."},
    {228,
     "When the export of statistics is enabled, Netvolley V2 writes the selected statistics of selected "
     "connections in the file. The writing operation happens as soon as the connection is established. New "
     "statistics values are written at Refesh Time rate until the connection is finished. For UDP "
     "connections, statistics are written until the Receiver is stopped."},
    {229, "Up to 7 columns can be selected in the \"Sender Traffic + Statistics\" tab."},
    {230, "Up to 5 columns can be selected in the \"Receiver Traffic + Statistics\" tab."},
    {231, "You can't specify the same filename as in the \"Export Sender Statistics\"."},
    {232, "You can't specify the same filename as in the \"Export Receiver Statistics\"."},
    {233,
     "\"Tx Throughput\" is the mean throughput of data sent. The calculation of this value is based on the "
     "sampling period defined by the throughput sampling period in the Configuration/General Parameters "
     "menu."},
    {234,
     "\"Tx Pkts Throughput\" is the mean number of packets that Netvolley V2 is sending per second. This "
     "value is only available with UDP connections. The calculation of this value is based on the sampling "
     "period defined by the throughput sampling period in the Configuration/General Parameters menu."},
    {235, "\"Tx Volume\" is the number of bytes that Netvolley V2 has sent since the connection is started."},
    {236,
     "\"Tx Packets\" is the number of packets that Netvolley V2 has sent since the connection is started."},
    {237,
     "\"Rx Throughput\" is the mean throughput of data received. The calculation of this value is based on "
     "the sampling period defined by the throughput sampling period in the Configuration/General Parameters "
     "menu."},
    {238,
     "\"Rx Pkts Throughput\" is the mean number of packets that Netvolley V2 is receiving per second. This "
     "value is only available with UDP connections. The calculation of this value is based on the sampling "
     "period defined by the throughput sampling period in the Configuration/General Parameters menu."},
    {239,
     "\"Rx Volume\" is the number of bytes that Netvolley V2 has received since the connection is started."},
    {240,
     "\"Remaining Volume\" is the number of bytes that Netvolley V2 has still not sent yet. This information "
     "is only available for two Traffic Generator types (Mathematical Law and File to Send)."},
    {241,
     "\"Volume to send\" is the number of bytes that Netvolley V2 should send. This information is only "
     "available for two Traffic Generator types (Mathematical Law and File to Send)."},
    {242,
     "\"RTT\" is the Round TripTime of a packet which was sent by Netvolley V2. This value is calculated if "
     "the RTT Option is selected on the Sender Traffic Generator and if the Receiver works in Echoer mode."},
    {243,
     "\"Jitter\" is the mean variation of delays on packets received. This value is only available when RTT "
     "option is selected (on the remote Sender: see Traffic Generator Parameters). This value corresponds to "
     "the one way variation mean only."},
    {244,
     "\"Seq. Num. Errors\" (Sequence Number Errors) is the sum of the Out Of Sequence packets number (OOS) "
     "and the number of lost packets. This value is only available if the RTT Option is selected (on local "
     "Sender: see Traffic Generator Parameters) and if the working mode of the remote Receiver is Generator "
     "or Echoer."},
    {245,
     "\"Data Not Echoed\" is the number of bytes that the Receiver couldn't echo. This value is only "
     "available if the Receiver works in Echoer mode."},
    {246,
     "\"Rx Packets\" is the number of packets that Netvolley V2 has received since the connection is "
     "started."},
    {247,
     "\"Jitter\" is the mean variation of delays on packets received. This value is only available when RTT "
     "option is selected (on the local Sender: see Traffic Generator Parameters). This value corresponds to "
     "either the one way variation mean (remote Receiver: Generator mode) or the two-ways variation mean "
     "(remote Receiver: Echoer mode)."},
    {248,
     "File Downloading and Automation Tool are unavailable with the Multiple-Instance working mode. You must "
     "disable the Multiple-Instance working mode to enable these functionalities. Please, refer to the User "
     "Guide for more information about this working mode."},
    {249, "Problem: disconnection due to TCP inactivity (cf registry)."},
    {250, "Connection failed: Netvolley V2 can't create this Ping socket."},
    {251, "The system can't provide resource to handle incoming TCP connection"},
    {252,
     "Now, your PC #2 is ready to receive traffic. Please, go to PC #1 to set up and start the Netvolley V2 "
     "Sender."},
    {253, "Connection aborted: no Mathematical Law is selected for this connection."},
    {256, "Netvolley V2 Zentrel - Automation Tool for Netvolley V2 Zentrel, what for?"},
    {257, "Connection failed: the packet size %d is out of range (%d to %d)."},
    {258, "Connection failed: random sizes %d to %d: need min < max."},
    {259, "Connection failed: ramp sizes %d to %d: need 0 < min < max."},
    {260, "Connection failed: no delay law is selected for this connection."},
    {261, "Connection failed: the volume law \"%s\" cannot be used: %s."},
    {262, "Connection failed: the delay law \"%s\" cannot be used: %s."},
    {263, "Problem: no volume law is selected for this connection."},
    {264, "Problem: no delay law is selected for this connection."},
    {265, "Problem: the volume law of this connection cannot be used (see its law editor)."},
    {266, "Problem: the delay law of this connection cannot be used (see its law editor)."},
    {267, "You can't start the Automatic Mode: no starting time law is selected."},
    {268, "You can't start the Automatic Mode: the starting time law \"%s\" cannot be used: %s."},
    {61271, "Please, select an interface to use an IPv6 unicast connection."},
    {61272, "Problem: the use of a Broadcast Address is forbidden."},
    {61273, "You must use the UDP protocol with a multicast address."},
    {61274, "You must use the UDP protocol with a broadcast address."},
    {61275, "Problem: Error with the SCTP Library"},
    {61276, "Problem: Error with SCTP Parameters"},
    {61277, "Problem: Error with SCTP Setting"},
    {61278, "Problem: Error with SCTP Register Instance"},
    {61279, "Problem: This receiving mode is not allowed with SCTP"},
    {61280, "Problem: SCTP is not available with IPv6"},
    {61281, "Problem: SCTP is already used by the Sender Part"},
    {61282, "You can't use SCTP on both Sender and Receiver Parts at the same time."},
    {61283, "You can't use SCTP with the Automatic Mode."},
    {61284, "You can't use ICMP with the Automatic Mode."},
};

}  // namespace

// Returns the text for id, or an empty string literal when no entry has that id; the result is
// never null, so it can be passed straight to string or formatting functions. The text comes back
// exactly as stored, with any placeholders still in it, and formatting is left to the caller. This
// function relies on the table being strictly ascending by id, which StringTableIsSorted can
// check.
const char* LoadStringText(int id) {
    // lower_bound with a heterogeneous comparator (row versus plain int) returns the first row
    // whose id is not less than the requested one, in logarithmic time. For id 113 it lands
    // exactly on the 113 row. For id 110, which has no row, it lands on 111. For anything above
    // 61284 it returns the end iterator. If the rows were out of order, the search could step past
    // a row that does exist and report it missing.
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, int v) { return e.id < v; });
    // Both tests are needed. The end iterator means every id is smaller than the request, and a
    // landing row with a different id means the request fell in a gap. Tracing id 110: the
    // iterator is not end, but its id is 111, so the empty string is returned. Tracing id 5: it
    // lands on the first row, 11, and also yields the empty string. The end test must come first,
    // because dereferencing the end iterator is undefined behaviour.
    return (it != std::end(kStrings) && it->id == id) ? it->text : "";
}

// Reports whether the table meets LoadStringText's precondition: ids strictly increasing, with no
// repeats. Because kStrings is constexpr and never changes, the answer is fixed for a given build,
// and every call returns the same value. A false result means some lookups may miss rows that are
// present.
bool StringTableIsSorted() {
    // is_sorted with a strict less-than comparator only rejects a row whose id is smaller than the
    // one before it. It accepts equal neighbours, so on its own it would pass a table holding two
    // rows with id 140. The second test closes that gap. Because && short-circuits, the duplicate
    // scan runs only after the ordering is confirmed, and it can rely on that order.
    return std::is_sorted(std::begin(kStrings), std::end(kStrings),
                          [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; }) &&
           std::adjacent_find(std::begin(kStrings), std::end(kStrings), [](const StringEntry& a, const StringEntry& b) {
               // adjacent_find returns the first pair of neighbouring rows with equal ids, or end
               // when there is none. On an ascending range any repeated id must sit next to its
               // twin, so comparing neighbours is enough to find every duplicate. If a duplicate
               // were present, lower_bound would always return the first of the pair, and the
               // later text could never be looked up.
               return a.id == b.id;
           }) == std::end(kStrings);
}
