/*
 * Tests reading and writing whole scenario files: BuildScenarioImage and WriteScenarioFile produce
 * a 792-byte header followed, for each part, by a 12-byte block (version, tag, line count) and
 * that part's 868-byte line records. ReadScenarioFile must take back every byte of each line, give
 * both parts the header's options, and read each block by its own version, converting older lines.
 * A file with a bad block is refused as a whole with a fault naming the block, and saving must
 * replace the target, keep its mode and link, and leave no extra file. IsScenarioImage and
 * IsScenarioFile only pre-check the header.
 */
#include "tool/scenario/scenario_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/ordinary_user.h"
#include "tests/support/temp_env.h"
#include "tests/tool/scenario/scenario_test_support.h"
#include "tool/scenario/command_names.h"
#include "tool/scenario/scenario_convert.h"

namespace fs = std::filesystem;
using edtest::Add;
using edtest::Line;

namespace {

std::vector<uint8_t> FileBytes(const fs::path& p) {
    std::string s = nvtest::ReadFileBytes(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

uint32_t U32At(const std::vector<uint8_t>& b, std::size_t off) {
    uint32_t v;
    // Values are read in host byte order, as the tests compare them with constants written through
    // memcpy.
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

// A scenario with lines of several kinds, odd bytes included: a protocol
// running into its pad byte, non-zero pad bytes, a comment filling its field.
ScenarioModel SampleScenario() {
    // Several byte patterns that a careless copy would lose: a protocol of four letters with no
    // terminator, a non-zero pad byte, a negative DSCP, a non-zero PartPad byte, an indentation,
    // and a comment that fills its whole field.
    ScenarioModel m;
    ScenarioCommand start = Line(S_SET_AND_START_CNX, kSenderPart, "first");
    auto& sc = start.Message.Parameters.StartCnx;
    sc.ConnectionFlags[1] = 1;
    nv::CopyToField(sc.Address, "10.0.0.2");
    std::memcpy(sc.Protocol, "ICMP", 4);
    sc.Pad319 = 0x5a;
    sc.Dscp = -1;
    Add(m.Sender, start);
    ScenarioCommand wait = Line(S_WAIT, kSenderPart);
    wait.Message.Parameters.Wait = WaitParameters{WAIT_DURATION, 0, 0, 0, 0, 10, 0};
    wait.PartPad[1] = 7;
    wait.Indentation = 2;
    Add(m.Sender, wait);
    ScenarioCommand comment = Line(S_COMMENT, kSenderPart);
    std::memset(comment.Comment, 'c', sizeof comment.Comment);  // no terminator
    Add(m.Sender, comment);

    ScenarioCommand setCnx = Line(R_SET_CNX, kReceiverPart);
    std::memcpy(setCnx.Message.Parameters.SetCnx.Protocol, "SCTP", 4);
    setCnx.Message.Parameters.SetCnx.WorkingMode = 3;
    Add(m.Receiver, setCnx);
    Add(m.Receiver, Line(R_START_RECEIVER, kReceiverPart, "go"));

    // Automatic saving is on here, so unlike in the empty-file test these options are written into
    // the header.
    m.Sender.Results = ScenarioResultsOptions{30, 1, 1, "/tmp/all.res", "/tmp/s.res", "/tmp/r.res"};
    return m;
}

}  // namespace

TEST(ScenarioFile, EmptyScenarioIs816BytesAndForgetsOptionsWhenAutoSaveIsOff) {
    ScenarioModel m;
    // Options that are lost because automatic saving is off.
    m.Sender.Results = ScenarioResultsOptions{60, 0, 1, "a", "b", "c"};
    const std::vector<uint8_t> image = BuildScenarioImage(m);
    // 816 bytes is the 792-byte header plus two 12-byte blocks with a count of zero and no lines.
    ASSERT_EQ(image.size(), 816u);
    EXPECT_EQ(U32At(image, 0), 0x10000003u);
    for (std::size_t i = 4; i < 792; ++i) ASSERT_EQ(image[i], 0) << "header byte " << i;
    EXPECT_EQ(U32At(image, 792), 0x10000003u);
    // The block at 792 is the sender block (tag 0x20031106), and the block at 804 is the receiver
    // block (tag 0x20031105), each of the current version.
    EXPECT_EQ(U32At(image, 796), 0x20031106u);
    EXPECT_EQ(U32At(image, 800), 0u);
    EXPECT_EQ(U32At(image, 804), 0x10000003u);
    EXPECT_EQ(U32At(image, 808), 0x20031105u);
    EXPECT_EQ(U32At(image, 812), 0u);

    // The receiver part's own options never reach the file.
    m.Receiver.Results = ScenarioResultsOptions{5, 1, 1, "x", "y", "z"};
    EXPECT_EQ(BuildScenarioImage(m), image);

    ScenarioModel back;
    // AutoSave is set before reading so the test can see that reading resets it to the default
    // rather than leaving it as it was.
    back.Sender.Results.AutoSave = 1;
    ASSERT_EQ(ReadScenarioFile(std::span<const uint8_t>(image), back), ScenarioReadStatus::Ok);
    for (const ScenarioPartModel* p : {&back.Sender, &back.Receiver}) {
        EXPECT_EQ(p->Results, ScenarioResultsOptions{});
        EXPECT_TRUE(p->Lines.empty());
        EXPECT_EQ(nv::FieldText(p->Placeholder.Comment), kPlaceholderTextEmpty);
        // With no lines, each part keeps a placeholder line with code -1, indentation 0 and the
        // empty-scenario text.
        EXPECT_EQ(p->Placeholder.Message.Code, -1);
        EXPECT_EQ(p->Placeholder.Indentation, 0);
    }
}

TEST(ScenarioFile, RoundTripsByteForByteThroughAFile) {
    nvtest::TempDir dir;
    const fs::path path = dir / "scenario.scn";
    const ScenarioModel m = SampleScenario();
    std::string error;
    ASSERT_TRUE(WriteScenarioFile(path, m, &error)) << error;
    const std::vector<uint8_t> written = FileBytes(path);
    // 816 + 5 * 868 = 5156 bytes: the header, two blocks, three sender lines and two receiver
    // lines.
    ASSERT_EQ(written.size(), 816u + 5 * 868u);
    EXPECT_EQ(written, BuildScenarioImage(m));
    // With automatic saving on, bytes 10 to 21 of the header must all be non-zero, which shows the
    // options were stored.
    EXPECT_EQ(std::count(written.begin() + 10, written.begin() + 22, 0), 0) << "results file not stored";

    ScenarioModel back;
    ASSERT_EQ(ReadScenarioFile(path, back, &error), ScenarioReadStatus::Ok) << error;
    ASSERT_EQ(back.Sender.Lines.size(), 3u);
    ASSERT_EQ(back.Receiver.Lines.size(), 2u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(back.Sender.Lines[i].get(), m.Sender.Lines[i].get(), 868), 0) << "sender line " << i;
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(back.Receiver.Lines[i].get(), m.Receiver.Lines[i].get(), 868), 0);
    // Both parts take the header's options.
    EXPECT_EQ(back.Sender.Results, m.Sender.Results);
    // The receiver part never writes its own options, so after reading it holds the sender's.
    EXPECT_EQ(back.Receiver.Results, m.Sender.Results);
    EXPECT_EQ(nv::FieldText(back.Sender.Placeholder.Comment), kPlaceholderTextLines);

    const fs::path again = dir / "again.scn";
    ASSERT_TRUE(WriteScenarioFile(again, back, &error)) << error;
    // A second save of what was read must give the same bytes, so reading loses and adds nothing.
    EXPECT_EQ(FileBytes(again), written);
}

TEST(ScenarioFile, SaveReplacesTheOldFileAndLeavesNoTemporaryFile) {
    nvtest::TempDir dir;
    const fs::path path = dir / "s.scn";
    nvtest::WriteFileBytes(path, "old contents");
    // The 0640 mode set here must still be on the file after the save, as checked just below.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteScenarioFile(path, SampleScenario()));
    EXPECT_EQ(FileBytes(path), BuildScenarioImage(SampleScenario()));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Saved through a link: the link stays and its file gets the scenario.
    const fs::path link = dir / "link.scn";
    // Saving to the link must leave the link in place and write to its target, which shrinks to
    // the 816 bytes of an empty scenario.
    fs::create_symlink(path, link);
    ASSERT_TRUE(WriteScenarioFile(link, ScenarioModel{}));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(path), 816u);

    // A save that cannot complete reports an error and leaves nothing behind.
    const fs::path folder = dir / "folder.scn";
    fs::create_directory(folder);
    std::string error;
    // A directory cannot be replaced by a file, so the save fails and fills the error text.
    EXPECT_FALSE(WriteScenarioFile(folder, SampleScenario(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(WriteScenarioFile(dir / "missing" / "x.scn", SampleScenario(), &error));
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    // Only the three names made by the test remain, so neither failed save left a temporary file
    // behind.
    EXPECT_EQ(entries, 3u);  // s.scn, link.scn, folder.scn
    EXPECT_EQ(fs::file_size(path), 816u);
}

TEST(ScenarioFile, ReadOnlyScenarioIsNotReplaced) {
    // Root may write any file: the write is made as an ordinary user.
    std::string why;
    // With no ordinary user to act as, the test cannot run and is skipped with the reason given.
    const auto user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    nvtest::TempDir dir;
    const fs::path path = dir / "locked.scn";
    nvtest::WriteFileBytes(path, "old contents");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // The directory is handed to that user, so the save is still expected to fail because of the
    // file's 0444 mode, and the old bytes must stay.
    nvtest::HandOver(dir.path(), *user);
    std::string error;
    {
        // The write is made inside this scope, as the ordinary user; leaving the scope ends acting
        // as that user before the checks.
        nvtest::ActingAs as(*user);
        ASSERT_TRUE(as.ok());
        EXPECT_FALSE(WriteScenarioFile(path, SampleScenario(), &error));
    }
    // The error text must name the file that could not be replaced.
    EXPECT_NE(error.find("locked.scn"), std::string::npos) << error;
    EXPECT_EQ(nvtest::ReadFileBytes(path), "old contents");
}

TEST(ScenarioFile, RefusesAHeaderWithAnUnknownVersion) {
    std::vector<uint8_t> image = BuildScenarioImage(SampleScenario());
    // None of these is a known header version; 0x20031106 is the sender block tag, not a version.
    // Each is refused as not a scenario and no lines are taken.
    for (uint32_t version : {0u, 0x10000000u, 0x10000004u, 0x20031106u}) {
        std::memcpy(image.data(), &version, 4);
        ScenarioModel m;
        EXPECT_EQ(ReadScenarioFile(std::span<const uint8_t>(image), m), ScenarioReadStatus::NotAScenario);
        EXPECT_TRUE(m.Sender.Lines.empty());
        EXPECT_TRUE(m.Receiver.Lines.empty());
    }
    ScenarioModel m;
    std::string error;
    nvtest::TempDir dir;
    // A missing file and a directory path give a file error rather than a refusal of the contents.
    EXPECT_EQ(ReadScenarioFile(dir / "none.scn", m, &error), ScenarioReadStatus::FileError);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadScenarioFile(dir.path(), m, &error), ScenarioReadStatus::FileError);
}

// A block that is not its part's (another tag, an unknown version, a
// negative count, more records than the file holds, cut short) makes the
// file damaged: nothing of it is read, and the fault names the block. Only
// a file that ends where a block begins leaves that part empty.
TEST(ScenarioFile, AnyDamagedBlockMakesTheWholeFileDamaged) {
    const ScenarioCommand s = Line(S_STOP_ALL_CNX, kSenderPart);
    const ScenarioCommand r = Line(R_START_RECEIVER, kReceiverPart);
    struct Case {
        const char* name;
        uint32_t senderVersion, senderTag;
        int32_t senderCount;
        // senderRecords and receiverRecords are the records actually written, which can differ
        // from the counts the blocks promise.
        int senderRecords;  // records actually stored
        bool receiverBlock;
        int32_t receiverCount;
        int receiverRecords;
        std::size_t wantSender, wantReceiver;
        ScenarioReadStatus want = ScenarioReadStatus::Ok;
        std::string why = {};  // the fault, where the row checks it
    };
    constexpr ScenarioReadStatus kDamaged = ScenarioReadStatus::Damaged;
    // Each row gives the sender block's version, tag, count and stored records, whether a receiver
    // block follows with its count and records, then the lines expected per part and the status.
    const Case cases[] = {
        {"both fine", kScenarioVersion, kSenderPartTag, 2, 2, true, 1, 1, 2, 1},
        {"no receiver block", kScenarioVersion, kSenderPartTag, 2, 2, false, 0, 0, 2, 0},
        {"sender count 0", kScenarioVersion, kSenderPartTag, 0, 0, true, 1, 1, 0, 1},
        {"sender count negative", kScenarioVersion, kSenderPartTag, -5, 0, true, 1, 1, 0, 0, kDamaged},
        {"sender tag wrong", kScenarioVersion, kReceiverPartTag, 1, 0, true, 1, 1, 0, 0, kDamaged},
        {"sender version unknown", 0x10000009, kSenderPartTag, 1, 0, true, 1, 1, 0, 0, kDamaged},
        {"sender version unknown, no lines", 0x7fffffff, kSenderPartTag, 0, 0, true, 1, 1, 0, 0, kDamaged},
        {"sender count past the end", kScenarioVersion, kSenderPartTag, 3, 2, false, 0, 0, 0, 0, kDamaged,
         "Its sender part block (bytes 792 to 803) promises 3 lines, more than the 2 the file holds after it."},
        // The receiver block and its lines are no sender lines.
        {"sender count past its lines and the receiver block", kScenarioVersion, kSenderPartTag, 23, 18, true, 2,
         2, 0, 0, kDamaged,
         "Its sender part block (bytes 792 to 803) promises 23 lines, more than the 18 before its receiver part "
         "block (bytes 16428 to 16439)."},
        {"sender count huge", kScenarioVersion, kSenderPartTag, 0x7fffffff, 1, true, 1, 1, 0, 0, kDamaged},
        {"old sender count past the end", kScenarioVersionV11, kSenderPartTag, 2, 1, false, 0, 0, 0, 0,
         kDamaged},
        {"receiver count past the end", kScenarioVersion, kSenderPartTag, 1, 1, true, 2, 1, 0, 0, kDamaged},
        {"receiver block cut short", kScenarioVersion, kSenderPartTag, 1, 1, false, 0, 0, 0, 0, kDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image;
        edtest::Put(image, edtest::Header(kScenarioVersion));
        edtest::PutBlock(image, c.senderVersion, c.senderTag, c.senderCount);
        for (int i = 0; i < c.senderRecords; ++i) edtest::Put(image, s);
        if (c.receiverBlock) {
            edtest::PutBlock(image, kScenarioVersion, kReceiverPartTag, c.receiverCount);
            for (int i = 0; i < c.receiverRecords; ++i) edtest::Put(image, r);
        } else if (std::string_view(c.name) == "receiver block cut short") {
            // Only five bytes follow the sender line, fewer than a whole 12-byte block, so the
            // receiver block is cut short.
            image.insert(image.end(), {3, 0, 0, 16, 5});
        }
        ScenarioModel m;
        std::string fault;
        ASSERT_EQ(ReadScenarioFile(std::span<const uint8_t>(image), m, &fault), c.want);
        // A fault is written exactly when the file is not read as a scenario; for Ok it stays
        // empty.
        EXPECT_EQ(fault.empty(), c.want == ScenarioReadStatus::Ok) << fault;
        if (!c.why.empty()) {
            EXPECT_EQ(fault, c.why);
        }
        EXPECT_EQ(m.Sender.Lines.size(), c.wantSender);
        EXPECT_EQ(m.Receiver.Lines.size(), c.wantReceiver);
        // The sender placeholder text shows whether the sender part got lines: the lines text if
        // it did, the empty text if not.
        EXPECT_EQ(nv::FieldText(m.Sender.Placeholder.Comment),
                  c.wantSender ? kPlaceholderTextLines : kPlaceholderTextEmpty);
        for (const auto& line : m.Receiver.Lines) EXPECT_EQ(line->Message.Code, R_START_RECEIVER);
    }

    // A header cut short reads as zeros: no options, no lines, still a scenario.
    std::vector<uint8_t> shortHeader(8, 0);
    std::memcpy(shortHeader.data(), &kScenarioVersion, 4);
    shortHeader[4] = 9;
    ScenarioModel m;
    ASSERT_EQ(ReadScenarioFile(std::span<const uint8_t>(shortHeader), m), ScenarioReadStatus::Ok);
    EXPECT_EQ(m.Receiver.Results.AutoSavePeriod, 9);
    EXPECT_TRUE(m.Sender.Lines.empty());
}

TEST(ScenarioFile, EachBlockIsReadByItsOwnVersion) {
    // Current header, sender block of the first version, receiver block of the second.
    ScenarioCommandV11 oldSender;
    std::memset(&oldSender, 0, sizeof oldSender);
    // In the first version 13 is the sender WAIT code, converted to S_WAIT; its first four
    // parameter bytes must give the WAIT_DURATION mode checked below.
    oldSender.Code = 13;  // WAIT then
    oldSender.Part = kSenderPart;
    std::memcpy(oldSender.Parameters, "\x10\0\0\0", 4);
    // In the second version 29 is the receiver WAIT code, converted to R_WAIT.
    ScenarioCommand oldReceiver = Line(29, kReceiverPart);  // WAIT then
    oldReceiver.Message.Parameters.Wait.Mode = WAIT_DURATION;

    std::vector<uint8_t> image;
    edtest::Put(image, edtest::Header(kScenarioVersion));
    edtest::PutBlock(image, kScenarioVersionV11, kSenderPartTag, 2);
    edtest::Put(image, oldSender);
    edtest::Put(image, oldSender);
    edtest::PutBlock(image, kScenarioVersionV12, kReceiverPartTag, 1);
    edtest::Put(image, oldReceiver);

    ScenarioModel m;
    ASSERT_EQ(ReadScenarioFile(std::span<const uint8_t>(image), m), ScenarioReadStatus::Ok);
    ASSERT_EQ(m.Sender.Lines.size(), 2u);
    EXPECT_EQ(m.Sender.Lines[1]->Message.Code, S_WAIT);
    EXPECT_EQ(m.Sender.Lines[1]->Message.Parameters.Wait.Mode, WAIT_DURATION);
    ASSERT_EQ(m.Receiver.Lines.size(), 1u);
    EXPECT_EQ(m.Receiver.Lines[0]->Message.Code, R_WAIT);

    // Written back, every block is of the current version.
    const std::vector<uint8_t> saved = BuildScenarioImage(m);
    // Three lines: 816 + 3 * 868 = 3420 bytes, with the sender block at 792 now of the current
    // version.
    EXPECT_EQ(saved.size(), 816u + 3 * 868u);
    EXPECT_EQ(U32At(saved, 792), kScenarioVersion);
}

TEST(ScenarioFile, ReadsTenThousandLinesWithoutALimit) {
    std::vector<uint8_t> image;
    edtest::Put(image, edtest::Header(kScenarioVersion));
    // Ten thousand lines in one block are all read; each keeps its own repeat count, checked on
    // the last one.
    edtest::PutBlock(image, kScenarioVersion, kSenderPartTag, 10000);
    for (int i = 0; i < 10000; ++i) {
        ScenarioCommand c = Line(S_REPEAT, kSenderPart);
        c.Message.Parameters.Repeat.Count = i;
        edtest::Put(image, c);
    }
    ScenarioModel m;
    ASSERT_EQ(ReadScenarioFile(std::span<const uint8_t>(image), m), ScenarioReadStatus::Ok);
    ASSERT_EQ(m.Sender.Lines.size(), 10000u);
    EXPECT_EQ(m.Sender.Lines[9999]->Message.Parameters.Repeat.Count, 9999);
    EXPECT_TRUE(m.Receiver.Lines.empty());
}

TEST(ScenarioFile, PreCheckNeedsAWholeHeaderOfAKnownVersionAndMore) {
    struct Case {
        uint32_t version, tag;
        std::size_t size;
        bool want;
    };
    // 804 bytes is the header plus one block; 799 is the header, the block's version and three of
    // its four tag bytes. A known version with at least part of a block passes the pre-check,
    // while a wrong tag or a cut block is left for the reading to report.
    const Case cases[] = {
        {kScenarioVersion, kSenderPartTag, 816, true},
        {kScenarioVersionV11, kReceiverPartTag, 804, true},
        {kScenarioVersionV12, kSenderPartTag, 804, true},
        // A damaged block is left to the reading, which names it.
        {kScenarioVersion, 0x20031107, 816, true},
        {kScenarioVersion, kSenderPartTag, 799, true},  // tag cut short
        {0x10000004, kSenderPartTag, 816, false},
        {kScenarioVersion, kSenderPartTag, 792, false},  // a header alone
        {kScenarioVersion, kSenderPartTag, 700, false},  // a header cut short
    };
    nvtest::TempDir dir;
    for (const Case& c : cases) {
        std::vector<uint8_t> image;
        edtest::Put(image, edtest::Header(c.version));
        edtest::PutBlock(image, kScenarioVersion, c.tag, 0);
        edtest::PutBlock(image, kScenarioVersion, kReceiverPartTag, 0);
        // Resizing to the row's size cuts the image, so short rows test images that end partway.
        image.resize(c.size);
        EXPECT_EQ(IsScenarioImage(std::span<const uint8_t>(image)), c.want) << std::hex << c.version << " " << c.tag;
        const fs::path p = dir / "x.scn";
        nvtest::WriteFileBytes(p, std::string(image.begin(), image.end()));
        EXPECT_EQ(IsScenarioFile(p), c.want);
    }
    // A file that does not exist is never a scenario file.
    EXPECT_FALSE(IsScenarioFile(dir / "absent.scn"));
}

TEST(CommandNames, NamesByPart) {
    // Codes outside the sender's range, including 0, -1 and 20, name "Error"; receiver codes
    // outside its range give an empty name.
    EXPECT_STREQ(GetSenderCommandName(0), "Error");
    EXPECT_STREQ(GetSenderCommandName(-1), "Error");
    EXPECT_STREQ(GetSenderCommandName(20), "Error");
    EXPECT_STREQ(GetSenderCommandName(8), "SET AND START CONNECTION(S)");
    EXPECT_STREQ(GetSenderCommandName(15), "LAUNCH EXTERNAL APPLICATION");
    EXPECT_STREQ(GetReceiverCommandName(16), "");
    EXPECT_STREQ(GetReceiverCommandName(5), "");
    EXPECT_STREQ(GetReceiverCommandName(32), "");
    EXPECT_STREQ(GetReceiverCommandName(23), "SET CONNECTION(S)");
    EXPECT_STREQ(GetReceiverCommandName(25), "START RECEIVER");
    EXPECT_STREQ(GetReceiverCommandName(31), "LAUNCH EXTERNAL APPLICATION");
    // The combo index is the code (sender) or the code minus 16 (receiver).
    EXPECT_STREQ(nv::CommandComboName(8), "Set and Start Connection(s)");
    EXPECT_STREQ(nv::CommandComboName(23), "Set Connection(s)");
    EXPECT_STREQ(nv::CommandComboName(16), "Comments");
    EXPECT_STREQ(nv::CommandComboName(-1), "");
}
