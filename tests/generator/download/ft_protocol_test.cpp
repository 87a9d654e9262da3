// The wire messages byte by byte, the downloader's reader of answer and data,
// and the progress figure.
#include "generator/download/ft_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nv::ft;

namespace {

// Turns int literals into bytes, keeping only the low eight bits of each, so expected wire
// messages can be compared as vectors.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(static_cast<uint8_t>(b));
    return v;
}

// A request is command 1 followed by a 260-byte path field. An answer is 8 bytes: command 2, a
// result byte, two zero bytes, then the size least significant byte first, so 0x01020304 comes out
// as 4,3,2,1.
TEST(FtProtocol, GoldenBytesOfTheThreeMessages) {
    auto req = EncodeRequest("dir/a.bin");
    ASSERT_EQ(req.size(), 261u);
    EXPECT_EQ(req[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&req[1])), "dir/a.bin");
    // The name fills indices 1..9, and index 10 is its terminator. All padding after it must be
    // zero.
    for (std::size_t i = 10; i < 261; ++i) ASSERT_EQ(req[i], 0) << i;

    auto ok = EncodeAnswer(kResultFileFollows, 0x01020304u);
    EXPECT_EQ(std::vector<uint8_t>(ok.begin(), ok.end()), Bytes({2, 0, 0, 0, 4, 3, 2, 1}));
    auto refused = EncodeAnswer(kResultCannotOpen, 0);
    EXPECT_EQ(std::vector<uint8_t>(refused.begin(), refused.end()), Bytes({2, 0xFF, 0, 0, 0, 0, 0, 0}));

    EXPECT_EQ(FT_ACK_POSITIVE, 3);
    EXPECT_EQ(FT_ACK_NEGATIVE, 4);
    EXPECT_EQ(FT_TIMEOUT, 5000);
    EXPECT_EQ(FT_BLOCK_SIZE, 8192u);
}

// Only the byte count of one receive is judged, with exactly 261 required. A request split over
// receives, like the 100-byte first piece, is refused rather than reassembled.
TEST(FtProtocol, RequestIsJudgedOnWhatOneReceiveBrought) {
    struct Case {
        const char* what;
        std::size_t size;
        uint8_t command;
        RequestCheck expected;
    } cases[] = {
        {"exact", 261, 1, RequestCheck::Ok},
        {"one short", 260, 1, RequestCheck::WrongSize},
        {"one long", 262, 1, RequestCheck::WrongSize},
        {"first piece", 100, 1, RequestCheck::WrongSize},
        {"nothing", 0, 1, RequestCheck::WrongSize},
        {"command 7", 261, 7, RequestCheck::WrongCommand},
        {"an answer sent back", 261, 2, RequestCheck::WrongCommand},
    };
    for (const Case& c : cases) {
        // For the zero-size case the buffer still holds one byte, so writing the command at index
        // 0 stays in bounds.
        std::vector<uint8_t> bytes(c.size + 1, 0);  // +1: never read past n
        bytes[0] = c.command;
        GetFileSizeRequest r;
        EXPECT_EQ(DecodeRequest(bytes.data(), c.size, &r), c.expected) << c.what;
    }
}

// The path ends at the first zero in the field. If all 260 path bytes are non-zero, the request is
// still Ok, but the whole field becomes the path and terminated is false.
TEST(FtProtocol, RequestPathStopsAtItsTerminatorAndAMissingOneIsSeen) {
    auto bytes = EncodeRequest("name.txt");
    // Index 20 lies in the padding, well after the terminator at index 9.
    bytes[20] = 'x';  // after the terminator: no meaning
    GetFileSizeRequest r;
    ASSERT_EQ(DecodeRequest(bytes.data(), bytes.size(), &r), RequestCheck::Ok);
    EXPECT_EQ(r.path, "name.txt");
    EXPECT_TRUE(r.terminated);

    std::vector<uint8_t> full(261, 'a');
    full[0] = 1;
    ASSERT_EQ(DecodeRequest(full.data(), full.size(), &r), RequestCheck::Ok);
    EXPECT_FALSE(r.terminated);
    EXPECT_EQ(r.path.size(), 260u);
}

// The 8-byte header is stripped. The other 3 bytes of the announced 5 are handed out with
// NeedMore, and the next 2 bring the count to 5 and Complete.
TEST(FtReader, AnswerAndFirstDataInOneReceiveAreHandedOut) {
    AnswerAndDataReader reader;
    auto in = Bytes({2, 0, 0, 0, 5, 0, 0, 0, 'a', 'b', 'c'});
    auto step = reader.OnReceive(in.data(), in.size());
    EXPECT_EQ(step.status, AnswerAndDataReader::Status::NeedMore);
    ASSERT_EQ(step.length, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(step.data), 3), "abc");
    auto rest = Bytes({'d', 'e'});
    step = reader.OnReceive(rest.data(), rest.size());
    EXPECT_EQ(step.status, AnswerAndDataReader::Status::Complete);
    EXPECT_EQ(step.length, 2u);
    EXPECT_EQ(reader.received(), 5u);
}

// With a size of 2, only 'a' and 'b' are handed out. Every later byte only adds to surplus, so 'c'
// and 'd' give 2, and 'e' makes it 3.
TEST(FtReader, BytesPastTheSizeAreNeverHandedOut) {
    AnswerAndDataReader reader;
    auto in = Bytes({2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 'c', 'd'});
    auto step = reader.OnReceive(in.data(), in.size());
    EXPECT_EQ(step.status, AnswerAndDataReader::Status::Complete);
    EXPECT_EQ(step.length, 2u);
    EXPECT_EQ(step.surplus, 2u);
    auto more = Bytes({'e'});
    step = reader.OnReceive(more.data(), more.size());
    EXPECT_EQ(step.length, 0u);
    EXPECT_EQ(reader.surplus(), 3u);
}

// Under 8 bytes is ShortAnswer, and a first byte other than 2 is WrongCommand. Result 1 and 0xFF
// are both RemoteRefused. A zero size completes at once.
TEST(FtReader, BadAnswersAndTheEmptyFile) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        AnswerAndDataReader::Status expected;
    } cases[] = {
        {"seven bytes", Bytes({2, 0, 0, 0, 1, 0, 0}), AnswerAndDataReader::Status::ShortAnswer},
        {"command 1", Bytes({1, 0, 0, 0, 1, 0, 0, 0}), AnswerAndDataReader::Status::WrongCommand},
        {"refused", Bytes({2, 0xFF, 0, 0, 0, 0, 0, 0}), AnswerAndDataReader::Status::RemoteRefused},
        {"result 1", Bytes({2, 1, 0, 0, 9, 0, 0, 0}), AnswerAndDataReader::Status::RemoteRefused},
        {"empty file", Bytes({2, 0, 0, 0, 0, 0, 0, 0}), AnswerAndDataReader::Status::Complete},
    };
    for (const Case& c : cases) {
        AnswerAndDataReader reader;
        EXPECT_EQ(reader.OnReceive(c.bytes.data(), c.bytes.size()).status, c.expected) << c.what;
    }
}

// A zero total gives 0. 42949673 × 100 = 4294967300 exceeds 2^32 − 1, so a 32-bit product would
// wrap to 4 and yield 0.
TEST(FtReader, ProgressIsComputedIn64Bits) {
    EXPECT_EQ(ProgressPercent(0, 0), 0);
    EXPECT_EQ(ProgressPercent(5, 0), 0);
    EXPECT_EQ(ProgressPercent(42949673u, 42949673u), 100);  // 32 bits would wrap here
    // 2147483647 × 100 / 4294967295 is just under 50, and the expected 49 shows the result is
    // truncated, not rounded.
    EXPECT_EQ(ProgressPercent(0xFFFFFFFFu / 2, 0xFFFFFFFFu), 49);
    EXPECT_EQ(ProgressPercent(0xFFFFFFFFu, 0xFFFFFFFFu), 100);
}

}  // namespace
