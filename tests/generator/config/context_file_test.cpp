/*
 * Tests loading and saving context files through LoadContextFile and nv::SaveContext on the global
 * g_Context. A RecordingHost records message boxes, warnings, pending texts, reset and reload
 * calls and the busy depth, and a RecordingEventLog records log entries. Before each test the
 * fixture resets g_Context to defaults, marks it saved and clears the path. Tests write byte
 * images into a temporary folder and load them, then compare the record, the host counters and the
 * report texts. The cases cover byte-exact round trips, size and version refusals, read failures,
 * non-ASCII names, partial loads, repair of values used unchecked, dialog settings kept as read,
 * and saves that replace the file whole.
 */
#include "generator/config/context_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <memory>

#include "generator/config/context_defaults.h"
#include "generator/config/context_texts.h"
#include "generator/config/context_validate.h"
#include "platform/eventlog/event_log.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/config/context_test_support.h"
#include "tests/support/temp_env.h"

namespace {

using nvtest::Bytes;

// Converts a byte image into a std::string so it can be compared with the file contents that
// ReadFileBytes returns.
std::string AsString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Gives the image a freshly filled record would produce. The other tests compare file and record
// bytes against it.
Bytes DefaultImage() {
    auto r = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*r);
    return nvtest::RecordBytes(*r);
}

class ContextFileTest : public testing::Test {
protected:
    // The sink is installed before anything is logged. MarkContextSaved makes HasUnsavedChanges
    // start false, and the empty path lets tests detect whether a load sets or clears it.
    void SetUp() override {
        nv::SetEventLogSink(&events);
        SetContextDefaults();
        nv::MarkContextSaved();
        nv::SetContextPath("");
    }
    // Detaches the recording log so that no later logging reaches this fixture's member after it
    // is destroyed.
    void TearDown() override { nv::SetEventLogSink(nullptr); }

    // Writes the image under the given name in the temporary folder and returns the full path.
    // Reusing a name overwrites that file.
    std::string Write(const std::string& name, const Bytes& b) {
        const auto p = dir / name;
        nvtest::WriteFileBytes(p, AsString(b));
        return p.string();
    }

    nvtest::TempDir dir;
    nvtest::ScopedHost scope;
    // A reference into the scope's host, so tests can read the recorded calls directly.
    nvtest::RecordingHost& host = scope.host;
    nv::RecordingEventLog events;
};

// A save of the defaults must give exactly the default image. Loading it back over a zeroed record
// restores that image, records the path, adds it once to the recent list and leaves the busy depth
// balanced at 0. It also calls each reset, reload, export close and restart hook once.
TEST_F(ContextFileTest, DefaultsRoundTripByteForByte) {
    const std::string path = (dir / "defaults.Ctx").string();
    ASSERT_TRUE(nv::SaveContext(path));
    const std::string saved = nvtest::ReadFileBytes(path);
    ASSERT_EQ(saved.size(), 60328u);
    EXPECT_EQ(saved.substr(0, 4), std::string("\x00\x00\x70\x20", 4));
    EXPECT_EQ(saved, AsString(DefaultImage()));

    std::memset(&g_Context, 0, sizeof g_Context);
    LoadContextFile(path.c_str(), true, false, false);
    EXPECT_EQ(nvtest::RecordBytes(g_Context), DefaultImage());
    EXPECT_FALSE(nv::HasUnsavedChanges());
    EXPECT_EQ(nv::ContextPath(), path);
    EXPECT_EQ(host.recent, std::vector<std::string>{path});
    EXPECT_EQ(host.busyDepth, 0);
    EXPECT_TRUE(host.busyEverSet);
    EXPECT_EQ(host.senderResets, 1);
    EXPECT_EQ(host.receiverResets, 1);
    EXPECT_EQ(host.reloadSender, 1);
    EXPECT_EQ(host.reloadReceiver, 1);
    EXPECT_EQ(host.exportCloses, 1);
    EXPECT_EQ(host.restarts, 1);
    EXPECT_TRUE(host.autoComplete);
}

// The 0xA5 bytes sit in pads and reserved areas, and the 'Z' sits after a text's terminator. A
// load must keep them unchanged, and a save must write them back, so neither side rebuilds the
// record field by field.
TEST_F(ContextFileTest, PaddingAndReservedBytesSurviveLoadAndSave) {
    Bytes image = DefaultImage();
    for (std::size_t off : {5u,
                            6u,
                            7u,
                            25748u,
                            25751u,
                            25752u + 124u,
                            31525u,
                            34409u,
                            59564u,
                            59574u,
                            59611u,
                            59612u + 293u,
                            59916u + 301u,
                            60248u,
                            60292u,
                            60327u,
                            660u + 876u + 420u,
                            660u + 597u,
                            34412u + 1559u,
                            34412u + 1567u})
        image[off] = 0xA5;
    // Bytes after a text's terminator are kept too.
    image[660 + 20] = 'Z';
    const std::string path = Write("pads.Ctx", image);
    LoadContextFile(path.c_str(), true, false, false);
    ASSERT_TRUE(host.errors.empty());
    EXPECT_EQ(nvtest::RecordBytes(g_Context), image);
    const std::string out = (dir / "pads2.Ctx").string();
    ASSERT_TRUE(nv::SaveContext(out));
    EXPECT_EQ(nvtest::ReadFileBytes(out), AsString(image));
}

// An older accepted version word stays in the record and is written back by a save, not replaced
// by the current version.
TEST_F(ContextFileTest, Version26KeepsItsWord) {
    Bytes image = DefaultImage();
    nvtest::Put<uint32_t>(image, 0, nv::kContextVersion26);
    const std::string path = Write("v26.Ctx", image);
    LoadContextFile(path.c_str(), true, false, false);
    ASSERT_TRUE(host.errors.empty());
    EXPECT_EQ(g_Context.Version, nv::kContextVersion26);
    ASSERT_TRUE(nv::SaveContext(path));
    EXPECT_EQ(nvtest::ReadFileBytes(path), AsString(image));
}

// Each refusal reports one error, clears the path even though it was set, leaves the record and
// its unsaved edit untouched and keeps the busy depth balanced. Each load still calls restart
// once. 40600 is an accepted size, but with the current version word it is refused as unknown, and
// the default size with another version word is refused the same way.
TEST_F(ContextFileTest, RefusedFilesLeaveTheRecordAndEmptyThePath) {
    Bytes wrongVersion = DefaultImage();
    nvtest::Put<uint32_t>(wrongVersion, 0, 0x20400000u);
    // The version word at offset 0 is how the loader tells formats apart, and each accepted size
    // belongs to its own version word.
    Bytes oldSizeNewWord(40600, 0);  // a known size whose version word belongs to another size
    nvtest::Put<uint32_t>(oldSizeNewWord, 0, nv::kContextVersion);
    Bytes newSizeOldWord = DefaultImage();
    nvtest::Put<uint32_t>(newSizeOldWord, 0, 0x01000000u);
    struct Case {
        const char* name;
        Bytes bytes;
        bool sizeError;
        // Only size refusals set this field, because only they state how many bytes the file
        // holds.
        const char* held = "";  // the size the refusal names
    };
    const Case cases[] = {
        {"short.Ctx", Bytes(60327, 0), true, "60,327 bytes"},
        {"empty.Ctx", Bytes(), true, "0 bytes"},
        {"huge.Ctx", Bytes(250001, 0), true, "more than 250,000 bytes"},
        {"huge2.Ctx", Bytes(300000, 0), true, "more than 250,000 bytes"},
        {"v24.Ctx", wrongVersion, false},
        {"mixed1.Ctx", oldSizeNewWord, false},
        {"mixed2.Ctx", newSizeOldWord, false},
    };
    g_Context.RefreshTime = 9;  // an unsaved edit must survive
    const Bytes before = nvtest::RecordBytes(g_Context);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nv::SetContextPath("/somewhere/else.Ctx");
        host.errors.clear();
        const std::string path = Write(c.name, c.bytes);
        LoadContextFile(path.c_str(), true, false, false);
        ASSERT_EQ(host.errors.size(), 1u);
        const std::string expected =
            c.sizeError
                ? "Invalid context file size. The file [" + path + "] holds " + c.held +
                      "; Netvolley V2 reads context files of 40,600, 60,320, 60,328, 81,704, 81,712 or "
                      "82,096 bytes."
                : "The file [" + path + "] is not a Netvolley V2 context. The file is unknown.";
        EXPECT_EQ(host.errors[0], expected);
        EXPECT_EQ(nv::ContextPath(), "");
        EXPECT_EQ(nvtest::RecordBytes(g_Context), before);
        EXPECT_EQ(host.busyDepth, 0);
    }
    EXPECT_TRUE(nv::HasUnsavedChanges());
    EXPECT_TRUE(host.recent.empty());
    EXPECT_EQ(host.restarts, int(std::size(cases)));
    // The size refusal also goes to the event log.
    const auto entries = events.entries();
    // Four entries come from the four size refusals. The three version refusals add none.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].text.rfind("Invalid context file size. The file [", 0), 0u) << entries[0].text;
}

TEST_F(ContextFileTest, ReadFailureAndNonInteractiveReports) {
    const std::string missing = (dir / "missing.Ctx").string();
    LoadContextFile(missing.c_str(), true, false, false);
    ASSERT_EQ(host.errors.size(), 1u);
    // The reason shown for a missing file is the system text for ENOENT.
    EXPECT_EQ(host.errors[0], "Netvolley V2 can't read the file [" + missing + "]. Returned error: [" +
                                  std::strerror(ENOENT) + "]");
    // A folder opens but cannot be read as a file, so it gets its own reason instead of a system
    // error text.
    LoadContextFile(dir.str().c_str(), true, false, false);  // a folder cannot be read
    ASSERT_EQ(host.errors.size(), 2u);
    EXPECT_NE(host.errors[1].find("Returned error: [It is a folder, not a plain file]"),
              std::string::npos);

    // Not interactive: no box, the event log gets the text.
    host.errors.clear();
    const std::string bad = Write("bad.Ctx", Bytes(10, 1));
    // false means the load is not interactive, so both reports go to the event log and no box is
    // shown.
    LoadContextFile(bad.c_str(), false, false, false);
    LoadContextFile(missing.c_str(), false, false, false);
    EXPECT_TRUE(host.errors.empty());
    const auto entries = events.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text.rfind("Invalid context file size. The file [" + bad + "] holds 10 bytes;", 0),
              0u)
        << entries[0].text;
    EXPECT_NE(entries[1].text.find("can't read the file"), std::string::npos);
}

// A file name outside ASCII: the box gets it in the windows' character set
// (what it cannot hold as '?'), the event log keeps the file system's name.
TEST_F(ContextFileTest, AFileNameOutsideAsciiIsShownInTheWindowsCharacterSet) {
    // The file is named in UTF-8 on disk. The expected box text is the folder path followed by the
    // converted name.
    const std::string missing = (dir / "r\u00e9sum\u00e9 \u65e5.Ctx").string();
    const std::string shown = dir.str() + "/r\xe9sum\xe9 ?.Ctx";
    LoadContextFile(missing.c_str(), true, false, false);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].rfind("Netvolley V2 can't read the file [" + shown + "]", 0), 0u) << host.errors[0];
    LoadContextFile(missing.c_str(), false, false, false);
    ASSERT_EQ(events.entries().size(), 1u);
    EXPECT_NE(events.entries()[0].text.find("[" + missing + "]"), std::string::npos) << events.entries()[0].text;

    // GraphSource 7 is a value the loader replaces, so this load succeeds with one warning, which
    // must name the file in the same converted form.
    auto r = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*r);
    r->GraphSource = 7;
    const std::string replaced = Write("r\u00e9sum\u00e9 \u65e5.Ctx", nvtest::RecordBytes(*r));
    LoadContextFile(replaced.c_str(), true, false, false);
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_NE(host.warnings[0].find("context file [" + shown + "]"), std::string::npos) << host.warnings[0];
}

// A load of one part (the automation's LOAD CONTEXT) reports to the part's
// pending text whether a scenario runs or not, never in a box.
TEST_F(ContextFileTest, PartLoadsReportToThePendingTextOfThePart) {
    // A 5-byte file is refused for its size.
    const std::string bad = Write("bad.Ctx", Bytes(5, 0));
    for (const bool scenario : {false, true}) {
        host.scenario = scenario;
        host.pendingReceiver.clear();
        // The arguments select a part load of the receiver part, so the refusal goes to
        // pendingReceiver and pendingSender stays empty.
        LoadContextFile(bad.c_str(), true, true, false);
        EXPECT_EQ(
            host.pendingReceiver.rfind("Invalid context file size. The file [" + bad + "] holds 5 bytes;", 0),
            0u)
            << host.pendingReceiver;
        EXPECT_EQ(host.pendingSender, "");
        EXPECT_TRUE(host.errors.empty());
    }
    // host.scenario is still true from the loop's last pass.
    LoadContextFile(bad.c_str(), true, false, true);  // a full load reports nowhere
    EXPECT_EQ(host.pendingSender, "");
    EXPECT_TRUE(host.errors.empty());
}

// The file differs from the defaults on both sides, in RefreshTime and in the first volume law
// name, so each check shows which part a load took.
TEST_F(ContextFileTest, PartialLoadTakesOnePartAndKeepsThePath) {
    auto other = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*other);
    nv::CopyToField(other->SenderCnx[0].Address, "10.1.1.1");
    nv::CopyToField(other->ReceiverCnx[0].Address, "10.2.2.2");
    other->SenderExport.AutoExport = 1;
    other->ReceiverExport.AutoExport = 1;
    other->RefreshTime = 30;
    nv::CopyToField(other->VolumeLaws[0].Name, "Other");
    const std::string path = Write("other.Ctx", nvtest::RecordBytes(*other));

    nv::SetContextPath("/home/me/current.Ctx");
    g_Context.CnxThreadRunning = 1;
    // A receiver load copies only the receiver rows and the receiver export, and resets and
    // reloads only the receiver side. The general settings, the laws and CnxThreadRunning keep
    // their current values.
    LoadContextFile(path.c_str(), true, true, false);  // receiver part
    EXPECT_STREQ(g_Context.ReceiverCnx[0].Address, "10.2.2.2");
    EXPECT_EQ(g_Context.ReceiverExport.AutoExport, 1);
    EXPECT_STREQ(g_Context.SenderCnx[0].Address, "NO_ADDRESS");
    EXPECT_EQ(g_Context.SenderExport.AutoExport, 0);
    EXPECT_EQ(g_Context.RefreshTime, 2u);
    EXPECT_STREQ(g_Context.VolumeLaws[0].Name, "Default");
    EXPECT_EQ(g_Context.CnxThreadRunning, 1);  // a receiver load leaves the starter flag
    EXPECT_EQ(host.receiverResets, 1);
    EXPECT_EQ(host.senderResets, 0);
    EXPECT_EQ(host.reloadReceiver, 1);
    EXPECT_EQ(host.reloadSender, 0);

    // A sender load takes the sender rows and export and CnxThreadRunning, which is 0 in the file.
    // Neither part load changes the path or marks the record unsaved.
    LoadContextFile(path.c_str(), true, true, true);  // sender part
    EXPECT_STREQ(g_Context.SenderCnx[0].Address, "10.1.1.1");
    EXPECT_EQ(g_Context.SenderExport.AutoExport, 1);
    EXPECT_EQ(g_Context.CnxThreadRunning, 0);
    EXPECT_EQ(host.senderResets, 1);
    EXPECT_EQ(host.receiverResets, 1);
    EXPECT_EQ(nv::ContextPath(), "/home/me/current.Ctx");
    EXPECT_FALSE(nv::HasUnsavedChanges());
}

// One bad value to test. spoil changes a defaults record before it is written to the file,
// repaired checks g_Context after the load, and told is the line expected in the notice.
struct BadValue {
    const char* what;
    void (*spoil)(ContextRecord&);
    bool (*repaired)(const ContextRecord&);
    const char* told;  // the line of the notice that names the replacement
};

TEST_F(ContextFileTest, ValuesThatWouldBeUsedUncheckedAreReplacedAndTold) {
    const BadValue cases[] = {
        {"sampling 0", [](ContextRecord& r) { r.SamplingPeriod = 0; },
         [](const ContextRecord& r) { return r.SamplingPeriod == 5; },
         "Sampling period (s): 0, replaced by 5"},
        {"graph refresh 61", [](ContextRecord& r) { r.GraphRefreshTime = 61; },
         [](const ContextRecord& r) { return r.GraphRefreshTime == 2; },
         "Graph refresh time (s): 61, replaced by 2"},
        {"graph scale 0", [](ContextRecord& r) { r.GraphScale = 0; },
         [](const ContextRecord& r) { return r.GraphScale == 10; }, "Graph scale: 0, replaced by 10"},
        {"graph source 3", [](ContextRecord& r) { r.GraphSource = 3; },
         [](const ContextRecord& r) { return r.GraphSource == 0; }, "Graph source: 3, replaced by 0 (both)"},
        {"user scale 9..7",
         [](ContextRecord& r) {
             r.GraphUserMin = 9;
             r.GraphUserMax = 7;
         },
         [](const ContextRecord& r) { return r.GraphUserMin == 1 && r.GraphUserMax == 5; },
         "Graph user scale: 9 to 7, replaced by 1 to 5"},
        {"protocol 7", [](ContextRecord& r) { r.SenderCnx[4].Protocol = 7; },
         [](const ContextRecord& r) { return r.SenderCnx[4].Protocol == 0; },
         "Sender connection 5, protocol: 7, replaced by 0 (TCP)"},
        {"receiver ICMP", [](ContextRecord& r) { r.ReceiverCnx[1].Protocol = 2; },
         [](const ContextRecord& r) { return r.ReceiverCnx[1].Protocol == 0; },
         "Receiver connection 2, protocol: 2, replaced by 0 (TCP)"},
        {"working mode -1", [](ContextRecord& r) { r.ReceiverCnx[2].WorkingMode = -1; },
         [](const ContextRecord& r) { return r.ReceiverCnx[2].WorkingMode == 0; },
         "Receiver connection 3, working mode: -1, replaced by 0 (absorber)"},
        {"generator type 3", [](ContextRecord& r) { r.SenderCnx[0].Generator.GeneratorType = 3; },
         [](const ContextRecord& r) { return r.SenderCnx[0].Generator.GeneratorType == 1; },
         "Sender connection 1, generator type: 3, replaced by 1 (packets)"},
        {"delay mode 5", [](ContextRecord& r) { r.SenderCnx[0].Generator.DelayMode = 5; },
         [](const ContextRecord& r) { return r.SenderCnx[0].Generator.DelayMode == 0; },
         "Sender connection 1, delay mode: 5, replaced by 0 (fixed)"},
        {"size mode 4", [](ContextRecord& r) { r.SenderCnx[0].Generator.SizeMode = MODE_LAW; },
         [](const ContextRecord& r) { return r.SenderCnx[0].Generator.SizeMode == 0; },
         "Sender connection 1, size mode: 4, replaced by 0 (fixed)"},
        {"fill mode 9", [](ContextRecord& r) { r.ReceiverCnx[0].Generator.FillMode = 9; },
         [](const ContextRecord& r) { return r.ReceiverCnx[0].Generator.FillMode == 0; },
         "Receiver connection 1, fill mode: 9, replaced by 0 (fixed)"},
        {"delay law 20", [](ContextRecord& r) { r.SenderCnx[0].Generator.DelayLawIndex = 20; },
         [](const ContextRecord& r) { return r.SenderCnx[0].Generator.DelayLawIndex == 0; },
         "Sender connection 1, delay law index: 20, replaced by 0 (the first law)"},
        {"volume law -2", [](ContextRecord& r) { r.SenderCnx[0].Generator.VolumeLawIndex = -2; },
         [](const ContextRecord& r) { return r.SenderCnx[0].Generator.VolumeLawIndex == 0; },
         "Sender connection 1, volume law index: -2, replaced by 0 (the first law)"},
        {"auto start law 99", [](ContextRecord& r) { r.AutoStartLawIndex = 99; },
         [](const ContextRecord& r) { return r.AutoStartLawIndex == 0; },
         "Automatic start law index: 99, replaced by 0 (the first law)"},
        {"law type 4", [](ContextRecord& r) { r.DelayLaws[0].Generator.Type = 4; },
         [](const ContextRecord& r) { return r.DelayLaws[0].Generator.Type == LAW_UNIFORM; },
         "Delay law 1, type: 4, replaced by 0 (uniform)"},
        {"column 13", [](ContextRecord& r) { r.SenderColumns[2] = 13; },
         [](const ContextRecord& r) { return r.SenderColumns[2] == 3; },
         "Sender statistics columns, column index: 13, replaced by the default columns"},
        {"column -2", [](ContextRecord& r) { r.ReceiverColumns[4] = -2; },
         [](const ContextRecord& r) { return r.ReceiverColumns[4] == 11; },
         "Receiver statistics columns, column index: -2, replaced by the default columns"},
        {"export size 0", [](ContextRecord& r) { r.SenderExport.MaxSizeMB = 0; },
         [](const ContextRecord& r) { return r.SenderExport.MaxSizeMB == 10; },
         "Sender export, maximum size (MB): 0, replaced by 10"},
        {"address unterminated", [](ContextRecord& r) { std::memset(r.SenderCnx[0].Address, 'a', 90); },
         [](const ContextRecord& r) { return strnlen(r.SenderCnx[0].Address, 90) == 89; },
         "Sender connection 1, address: not ended within its 90 bytes, cut to its first 89"},
        {"law name unterminated", [](ContextRecord& r) { std::memset(r.VolumeLaws[19].Name, 'n', 40); },
         // cut, and moved up behind the four named laws
         [](const ContextRecord& r) { return strnlen(r.VolumeLaws[4].Name, 40) == 39; },
         "Volume law 20, name: not ended within its 40 bytes, cut to its first 39"},
    };
    // Each case starts from a fresh defaults record, so exactly one value is bad. After the load,
    // ValidateContext must find nothing to repair, and all replacements are reported in a single
    // warning.
    for (const BadValue& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = std::make_unique<ContextRecord>();
        nv::FillContextDefaults(*r);
        c.spoil(*r);
        const std::string path = Write("bad.Ctx", nvtest::RecordBytes(*r));
        host.warnings.clear();
        LoadContextFile(path.c_str(), true, false, false);
        EXPECT_TRUE(host.errors.empty());
        EXPECT_TRUE(c.repaired(g_Context));
        EXPECT_EQ(nv::ValidateContext(g_Context), 0);
        ASSERT_EQ(host.warnings.size(), 1u) << "told once per load";
        EXPECT_NE(host.warnings[0].find("context file [" + path + "]"), std::string::npos)
            << host.warnings[0];
        // Each replacement is on its own line and ends with a full stop, which is why the search
        // adds the newline and the stop.
        EXPECT_NE(host.warnings[0].find(std::string("\n") + c.told + "."), std::string::npos)
            << host.warnings[0];
    }
    // Free entries between named laws are closed up; every law index follows its law.
    {
        auto g = std::make_unique<ContextRecord>();
        nv::FillContextDefaults(*g);
        // Volume entries 3 to 5 become free and entry 6 holds "Variable". After close-up,
        // "Variable" is at 3 and index 6 becomes 3, while index 2 does not change. The free
        // entries move up in order with their bytes, so entry 4 gets the zeroed type and entry 5
        // gets type 1.
        g->VolumeLaws[6] = g->VolumeLaws[3];  // "Variable" moves behind two free entries
        std::memset(&g->VolumeLaws[3], 0, sizeof g->VolumeLaws[3]);
        g->VolumeLaws[4].Generator.Type = 1;  // a free entry's bytes stay with it
        g->SenderCnx[2].Generator.VolumeLawIndex = 6;
        g->ReceiverCnx[5].Generator.VolumeLawIndex = 2;
        g->AutoVolumeLawIndex = 6;
        // Moving delay entries 2 and 3 down to 1 and 2 leaves entries 0 to 2 named and entry 3
        // free, with no gap, so delay index 2 stays.
        std::memmove(&g->DelayLaws[1], &g->DelayLaws[2], 2 * sizeof(LawEntry));  // free entry 3, entry 0..2 named
        std::memset(&g->DelayLaws[3], 0, sizeof(LawEntry));
        g->DelayLaws[3].Generator.Type = 2;
        // Start laws 0, 2, 3 and 9 are named, so they close up to 0 to 3. The law from slot 9
        // lands in slot 3 and AutoStartLawIndex goes from 9 to 3.
        g->StartTimeLaws[9] = g->StartTimeLaws[1];
        std::memset(&g->StartTimeLaws[1], 0, sizeof(LawEntry));
        g->AutoStartLawIndex = 9;
        g->SenderCnx[0].Generator.DelayLawIndex = 2;
        const std::string path = Write("gaps.Ctx", nvtest::RecordBytes(*g));
        LoadContextFile(path.c_str(), true, false, false);
        EXPECT_STREQ(g_Context.VolumeLaws[3].Name, "Variable");
        EXPECT_EQ(g_Context.VolumeLaws[4].Generator.Type, 0u);
        EXPECT_EQ(g_Context.VolumeLaws[5].Generator.Type, 1u);
        EXPECT_EQ(g_Context.SenderCnx[2].Generator.VolumeLawIndex, 3);
        EXPECT_EQ(g_Context.ReceiverCnx[5].Generator.VolumeLawIndex, 2);
        EXPECT_EQ(g_Context.AutoVolumeLawIndex, 3);
        EXPECT_STREQ(g_Context.StartTimeLaws[3].Name, "Close connection law");
        EXPECT_EQ(g_Context.AutoStartLawIndex, 3);
        EXPECT_EQ(g_Context.SenderCnx[0].Generator.DelayLawIndex, 2) << "no gap in the delay table";
        EXPECT_EQ(nv::ValidateContext(g_Context), 0);
    }
    // A free law slot may hold any bytes besides its empty name.
    auto r = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*r);
    // Validation looks only at named laws, so a type of 99 in a free slot passes.
    r->DelayLaws[10].Generator.Type = 99;
    EXPECT_EQ(nv::ValidateContext(*r), 0);
}

// Sizes the program refuses where it uses them stay as the file holds them,
// so that a Save writes back what the person wrote.
TEST_F(ContextFileTest, RefusedSizesAreKeptAndSavedUnchanged) {
    // Sizes that are too large, negative or zero are loaded with no warning, and the record and a
    // later save keep the file's bytes exactly.
    auto r = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*r);
    r->SenderCnx[0].Generator.SizeFixed = 65536;
    r->SenderCnx[1].Generator.SizeMode = MODE_RANDOMIZED;
    r->SenderCnx[1].Generator.SizeRandomMin = 65000;
    r->SenderCnx[1].Generator.SizeRandomMax = 65536;
    r->SenderCnx[2].Generator.SizeAlternateFirst = -3;
    r->SenderCnx[3].Generator.SizeRampMax = INT32_MAX;
    r->ReceiverCnx[0].Generator.SizeFixed = 0;
    r->AutoDataSize = 0;
    r->MaxPacketSize = 100000;
    const Bytes file = nvtest::RecordBytes(*r);
    const std::string path = Write("sizes.Ctx", file);
    LoadContextFile(path.c_str(), true, false, false);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_TRUE(host.warnings.empty());
    EXPECT_EQ(AsString(nvtest::RecordBytes(g_Context)), AsString(file));
    const std::string saved = (dir / "saved.Ctx").string();
    ASSERT_TRUE(nv::SaveContext(saved));
    EXPECT_EQ(nvtest::ReadFileBytes(saved), AsString(file));
}

// Settings outside what their dialogs take (File Downloading, General
// Parameters) are kept as read, as the record's own load keeps them, and
// each is named once under its own heading; their edges are taken silently.
TEST_F(ContextFileTest, SettingsTheirDialogsRefuseAreKeptAndNamed) {
    // Each case sets one uint32_t field through a member pointer.
    const struct {
        uint32_t ContextRecord::*field;
        uint32_t value;
        const char* told;  // "" for a value the dialog takes
    } cases[] = {
        {&ContextRecord::FileTransferPort, 0,
         "File Downloading, port: 0, out of range (1 to 65,535): no file downloading listener runs until it is "
         "corrected"},
        {&ContextRecord::FileTransferPort, 70000,
         "File Downloading, port: 70000, out of range (1 to 65,535): no file downloading listener runs until it "
         "is corrected"},
        {&ContextRecord::FileTransferPort, 4294967295u,
         "File Downloading, port: 4294967295, out of range (1 to 65,535): no file downloading listener runs "
         "until it is corrected"},
        {&ContextRecord::TcpEchoTimeout, 0,
         "General Parameters, TCP echo time-out (ms): 0, out of range (1 to 9,999)"},
        {&ContextRecord::TcpEchoTimeout, 4294967295u,
         "General Parameters, TCP echo time-out (ms): 4294967295, out of range (1 to 9,999)"},
        {&ContextRecord::UdpEchoTimeout, 10000,
         "General Parameters, UDP echo time-out (ms): 10000, out of range (1 to 9,999)"},
        {&ContextRecord::ReceiveBufferSize, 0,
         "General Parameters, receive buffer size (bytes): 0, out of range (1,024 to 6,553,500)"},
        {&ContextRecord::ReceiveBufferSize, 4294967295u,
         "General Parameters, receive buffer size (bytes): 4294967295, out of range (1,024 to 6,553,500)"},
        {&ContextRecord::SendBufferSize, 6553501,
         "General Parameters, transmit buffer size (bytes): 6553501, out of range (0 to 6,553,500)"},
        {&ContextRecord::FileTransferPort, 1, ""},
        {&ContextRecord::FileTransferPort, 65535, ""},
        {&ContextRecord::TcpEchoTimeout, 9999, ""},
        {&ContextRecord::ReceiveBufferSize, 1024, ""},
        {&ContextRecord::ReceiveBufferSize, 6553500, ""},
        {&ContextRecord::SendBufferSize, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        auto r = std::make_unique<ContextRecord>();
        nv::FillContextDefaults(*r);
        (*r).*c.field = c.value;
        const Bytes file = nvtest::RecordBytes(*r);
        const std::string path = Write("settings.Ctx", file);
        host.warnings.clear();
        LoadContextFile(path.c_str(), true, false, false);
        EXPECT_TRUE(host.errors.empty());
        // Even out-of-range values stay in the record as read, so the whole image must still match
        // the file.
        EXPECT_EQ(AsString(nvtest::RecordBytes(g_Context)), AsString(file)) << "kept as read";
        if (*c.told == '\0') {
            EXPECT_TRUE(host.warnings.empty()) << host.warnings[0];
            continue;
        }
        ASSERT_EQ(host.warnings.size(), 1u);
        // The notice has a fixed heading naming the file, then one line for the setting, ending
        // with a full stop.
        EXPECT_EQ(host.warnings[0], "Some settings of the context file [" + path +
                                        "] are outside what their dialogs take: they are kept as read and shown "
                                        "red in the dialog until they are corrected:\n" +
                                        c.told + ".");
    }
}

// Only the replacements of the part a load applies are told; without a box
// (command line, or a scenario, where the load itself succeeded) they go to
// the trace and the event log, and no pending error is set.
TEST_F(ContextFileTest, ReplacementsAreToldWhereTheLoadReports) {
    auto r = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*r);
    r->SenderCnx[6].IpVersion = 9;
    r->ReceiverCnx[3].WorkingMode = 42;
    r->GraphSource = 7;
    const std::string path = Write("mixed.Ctx", nvtest::RecordBytes(*r));
    const std::string senderLine = "Sender connection 7, IP version: 9, replaced by 2 (automatic).";
    const std::string receiverLine = "Receiver connection 4, working mode: 42, replaced by 0 (absorber).";
    const std::string generalLine = "Graph source: 7, replaced by 0 (both).";

    // A receiver-part load reports only the receiver line, not the sender or general replacements
    // from the same file.
    LoadContextFile(path.c_str(), true, true, false);  // receiver part
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_NE(host.warnings[0].find(receiverLine), std::string::npos) << host.warnings[0];
    EXPECT_EQ(host.warnings[0].find(senderLine), std::string::npos) << host.warnings[0];
    EXPECT_EQ(host.warnings[0].find(generalLine), std::string::npos) << host.warnings[0];

    host.scenario = true;
    // From a scenario the load succeeded, so the sender line goes to the event log. It adds no
    // warning box and no pending sender text.
    LoadContextFile(path.c_str(), true, true, true);  // sender part from a scenario
    host.scenario = false;
    EXPECT_EQ(host.warnings.size(), 1u);
    EXPECT_TRUE(host.pendingSender.empty()) << host.pendingSender;
    ASSERT_EQ(events.entries().size(), 1u);
    EXPECT_NE(events.entries()[0].text.find(senderLine), std::string::npos) << events.entries()[0].text;

    // A non-interactive full load reports all three replacements in one event log entry.
    LoadContextFile(path.c_str(), false, false, false);  // the command line's load
    EXPECT_EQ(host.warnings.size(), 1u);
    ASSERT_EQ(events.entries().size(), 2u);
    for (const std::string& line : {senderLine, receiverLine, generalLine})
        EXPECT_NE(events.entries()[1].text.find(line), std::string::npos) << events.entries()[1].text;
}

// A file full of faults gives a box of a readable height.
TEST_F(ContextFileTest, ALongListOfReplacementsIsCounted) {
    auto r = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*r);
    // This makes 32 protocol replacements. The notice lists part of them and counts the remaining
    // 12 on a last line.
    for (CnxParameters& row : r->SenderCnx) row.Protocol = 99;
    for (CnxParameters& row : r->ReceiverCnx) row.Protocol = 99;
    const std::string path = Write("many.Ctx", nvtest::RecordBytes(*r));
    LoadContextFile(path.c_str(), true, false, false);
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_NE(host.warnings[0].find("\n... and 12 more."), std::string::npos) << host.warnings[0];
}

TEST_F(ContextFileTest, FailedSaveKeepsTheOldFileAndTheUnsavedState) {
    const std::string path = (dir / "keep.Ctx").string();
    ASSERT_TRUE(nv::SaveContext(path));
    const std::string original = nvtest::ReadFileBytes(path);
    g_Context.RefreshTime = 17;
    ASSERT_TRUE(nv::HasUnsavedChanges());

    // Writes beyond 1,000 bytes fail (for every user, root included).
    struct rlimit before {};
    // Saves the current file size limit so it can be restored right after the save.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 1000;
    // With a 1,000-byte limit, a 60328-byte record cannot be written.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The handler and the limit are restored before anything is checked, so a failed assertion
    // cannot leave them in place.
    const bool saved = nv::SaveContext(path, &error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, std::strerror(EFBIG));
    // The old file is unchanged, the edit is still unsaved, and the folder holds only that file,
    // so the save leaves no partial or temporary file behind.
    EXPECT_EQ(nvtest::ReadFileBytes(path), original);
    EXPECT_TRUE(nv::HasUnsavedChanges());
    // Nothing is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);

    // A folder in place of the file is refused too.
    EXPECT_FALSE(nv::SaveContext(dir.str(), &error));
    // A normal save afterwards succeeds and clears the unsaved state.
    EXPECT_TRUE(nv::SaveContext(path));
    EXPECT_FALSE(nv::HasUnsavedChanges());
}

TEST_F(ContextFileTest, SaveKeepsThePermissionsOfTheReplacedFile) {
    const std::string path = (dir / "mode.Ctx").string();
    ASSERT_TRUE(nv::SaveContext(path));
    // Mode 0640 is set before the second save, which must keep it on the file that replaces the
    // old one.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(nv::SaveContext(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Through a symbolic link: the link stays and its file gets the record.
    const auto link = dir / "link.Ctx";
    std::filesystem::create_symlink(path, link);
    g_Context.RefreshTime = 44;
    // A save through the link writes the link's target. The link remains a link, the target holds
    // the new RefreshTime, and the folder holds only the file and the link.
    ASSERT_TRUE(nv::SaveContext(link.string()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    ContextRecord rec;
    std::memcpy(&rec, nvtest::ReadFileBytes(path).data(), sizeof rec);
    EXPECT_EQ(rec.RefreshTime, 44u);
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2);  // no temporary file left behind
}

}  // namespace
