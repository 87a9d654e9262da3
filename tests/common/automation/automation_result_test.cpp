/*
 * Checks that BuildCommandResultText turns a result value and per-connection marks and reasons
 * into a CommandResult's status character and message, and that StatusOfResult gives the same
 * status. Build prepares a zeroed result and pads the lists. Each case then compares Status and
 * Message with fixed texts, including how connections are numbered, how the verb agrees with the
 * count, and how long texts are cut to the field.
 */
#include "common/automation/automation_result.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace nv;

namespace {

// Both lists are padded with zeros to 16 entries, so an empty or short list means no connection is
// marked. The memset leaves every field the builder does not write empty and terminated.
CommandResult Build(int32_t value, std::vector<int32_t> sender = {}, std::vector<uint8_t> receiver = {},
                    std::string_view loadError = {}) {
    sender.resize(16, 0);
    receiver.resize(16, 0);
    CommandResult r;
    std::memset(&r, 0, sizeof r);
    // Two bytes copy "0" with its terminator, so a value that writes nothing leaves status "0" and
    // an empty message, as the cases for 3 and RES_OK expect.
    std::memcpy(r.Status, "0", 2);
    BuildCommandResultText(r, value, {sender, receiver}, loadError);
    return r;
}

}  // namespace

TEST(AutomationResultText, FixedTextsAndDigits) {
    struct Case {
        int32_t value;
        const char* status;
        const char* message;
    };
    const Case cases[] = {
        {RES_IPV4_ADDRESS_NOT_FOUND, "2", "Error: The Local IPv4 address you specified was not found"},
        {RES_EXPORT_ALREADY_ON, "1", "Warning: The statistics export is already activated."},
        {RES_RECEIVER_EXPORT_ALREADY_OFF, "1",
         "Warning: The export process for statistics is already stopped."},
        {RES_CNX_ALREADY_STOPPED, "1", "Warning: Connections are already stopped"},
        {RES_NO_CNX_LAUNCHED, "2", "Error: no connection can be launched."},
        {RES_RECEIVER_ALREADY_STOPPED, "1", "Warning: The receiver is already stopped."},
        {RES_CNX_RUNNING_NO_EXPORT_OFF, "2",
         "Error: All connections must be stopped to disable the statistics export."},
        {3, "0", ""},  // no meaning: nothing written
        {RES_OK, "0", ""},
    };
    for (const auto& c : cases) {
        CommandResult r = Build(c.value);
        EXPECT_STREQ(r.Status, c.status) << c.value;
        EXPECT_STREQ(r.Message, c.message) << c.value;
        // StatusOfResult gives the status as one character, the same as the first character of the
        // text the builder writes.
        EXPECT_EQ(StatusOfResult(c.value), c.status[0]) << c.value;
    }
}

// Each result lists only the connections carrying its own mark value: 1 for an invalid address or
// a selected stopped one, 3 for already active, 4 for a held volume. A connection is named by its
// index plus one, in two digits, so index 1 gives #02 and index 9 gives #10.
TEST(AutomationResultText, ConnectionListsNameTheMarkedConnections) {
    std::vector<int32_t> marks(16, 0);
    marks[1] = 1;
    marks[4] = 1;
    marks[6] = 3;
    marks[9] = 4;
    EXPECT_STREQ(Build(RES_SENDER_INVALID_ADDRESS, marks).Message,
                 "Warning: Connection(s) #02 #05: invalid IP Address");
    EXPECT_STREQ(Build(RES_CNX_ALREADY_ACTIVE, marks).Message,
                 "Warning on the connection(s) #07: (connection(s) already active).");
    const CommandResult held = Build(RES_VOLUME_HELD, marks);
    EXPECT_STREQ(held.Status, "1");
    EXPECT_STREQ(held.Message,
                 "Warning: Connection(s) #10: volume held to 99,999,999 packets, the largest count a connection sends.");
    EXPECT_STREQ(Build(RES_CNX_SELECTED_ALREADY_STOPPED, marks).Message,
                 "Warning: Connection(s) #02 #05 are already stopped");
    // With a single connection listed, the text says "is" instead of "are".
    std::vector<int32_t> one(16, 0);
    one[2] = 1;
    EXPECT_STREQ(Build(RES_CNX_SELECTED_ALREADY_STOPPED, one).Message,
                 "Warning: Connection(s) #03 is already stopped");
    // The receiver's marks are bytes, not 32-bit values; index 15, the last, is named #16.
    std::vector<uint8_t> rx(16, 0);
    rx[15] = 1;
    EXPECT_STREQ(
        Build(RES_RECEIVER_NOT_STARTED, {}, rx).Message,
        "Warning: Connection(s) #16: not started. For more information, please see the Receiver Tab of The "
        "NetvolleyV2 Zentrel software.");
    // For a context error the message is the load error text itself, with nothing added.
    EXPECT_STREQ(Build(RES_SENDER_CONTEXT_ERROR, {}, {}, "bad file").Message, "bad file");
    // A load error longer than the field is cut and still terminated.
    CommandResult longText = Build(RES_RECEIVER_CONTEXT_ERROR, {}, {}, std::string(900, 'x'));
    EXPECT_EQ(strnlen(longText.Message, sizeof longText.Message), 511u);
    // A receiver context error counts as an error, so the status is "2".
    EXPECT_STREQ(longText.Status, "2");
}

// A listed connection's reason follows the list, each named by its number;
// connections without a reason, or not listed by this result, add nothing.
TEST(AutomationResultText, ListedConnectionsGiveTheirReasons) {
    std::vector<int32_t> marks(16, 0);
    std::vector<uint8_t> rx(16, 0);
    std::vector<std::string> reasons(16);
    std::vector<std::string> rxReasons(16);
    marks[0] = 2;
    reasons[0] = "Connection failed: Network is unreachable.";
    marks[2] = 2;  // listed, no reason known
    marks[3] = 1;
    reasons[3] = "Name or service not known.";
    marks[5] = 3;
    reasons[5] = "not listed by these results";
    // This result is not preset, so only the message is compared. All four lists go in, sender
    // marks and receiver marks first, then their reasons.
    auto build = [&](int32_t value) {
        CommandResult r;
        std::memset(&r, 0, sizeof r);
        BuildCommandResultText(r, value, {marks, rx, reasons, rxReasons}, {});
        return std::string(r.Message);
    };
    EXPECT_EQ(build(RES_CNX_CANNOT_START),
              "Warning: Connection #01 #03: can't be started. #01: Connection failed: Network is unreachable.");
    EXPECT_EQ(build(RES_SENDER_INVALID_ADDRESS),
              "Warning: Connection(s) #04: invalid IP Address. #04: Name or service not known.");
    // Already-active lists #06 but adds no reason, although reasons[5] is set.
    EXPECT_EQ(build(RES_CNX_ALREADY_ACTIVE), "Warning on the connection(s) #06: (connection(s) already active).");
    // The receiver's list says why from its own marks and reasons.
    rx[3] = 1;
    rx[6] = 1;
    rxReasons[6] = "Name or service not known.";
    // Only the receiver marks list connections here. The sender's reason for index 3 is not used,
    // so #04 is listed without a reason.
    EXPECT_EQ(build(RES_RECEIVER_INVALID_ADDRESS),
              "Warning: Connection(s) #04 #07: invalid IP Address. #07: Name or service not known.");
    // Sixteen long reasons stay within the field, terminated.
    marks.assign(16, 2);
    // Sixteen entries of "#NN: " plus 60 characters each come to far more than 511, so the text is
    // cut to 511 characters.
    reasons.assign(16, std::string(60, 'r'));
    EXPECT_EQ(build(RES_CNX_CANNOT_START).size(), 511u);
}
