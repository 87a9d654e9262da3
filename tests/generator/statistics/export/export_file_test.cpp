// Opening, size limits and failures of the export files.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <sys/resource.h>
#include <thread>

#include "generator/statistics/export/export_lines.h"
#include "generator/statistics/export/export_register.h"
#include "platform/text/file_name.h"
#include "tests/generator/statistics/export/export_support.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/small_filesystem.h"

namespace nvtest {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

class ExportFileTest : public ExportFixture {
protected:
    // A file of exactly n bytes (sparse, so large sizes cost nothing).
    fs::path FileOfSize(const std::string& name, uint64_t n) {
        fs::path p = dir_ / name;
        { std::ofstream(p.string(), std::ios::binary); }
        fs::resize_file(p, n);
        return p;
    }
};

TEST_F(ExportFileTest, SizeLimitBoundariesInBothUnitSystems) {
    // A file at its maximum still opens and takes the session header; the
    // column header then finds it past the maximum and is not written.
    enum Outcome { Open, StopsAfterSessionHeader, Refused };
    struct Case {
        int usedUnit;
        uint64_t size;
        Outcome outcome;
    } cases[] = {
        {1, 10'485'760, StopsAfterSessionHeader}, {1, 10'485'761, Refused}, {0, 10'000'000, StopsAfterSessionHeader},
        {0, 10'000'001, Refused}, {0, 0, Open}, {0, 9'999'000, Open}, {0, 9'999'990, StopsAfterSessionHeader},
    };
    const std::string sessionHeader = "\r\nStarting session 01/03/2026 at 08:05:09.007 (UTC Time)\r\n"
                                      "Netvolley V2 Zentrel Sender\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.usedUnit << " size " << c.size);
        SetUsedUnit(c.usedUnit);
        EXPECT_EQ(nv::ExportSizeOverLimit(c.size, 10), c.outcome == Refused);
        const fs::path p = FileOfSize("limit.txt", c.size);
        SetExportName(g_SenderExport, p.string());
        nv::ExportFile& file = nv::SenderExportFile();
        EXPECT_EQ(nv::OpenExportFile(file, g_SenderExport.FileName, false, 10), c.outcome == Open ? 1 : 2);
        const std::string added = ReadFileBytes(p).substr(c.size);
        if (c.outcome == Open) {
            EXPECT_TRUE(file.IsOpen());
            EXPECT_EQ(added.rfind(sessionHeader + "Connection #i (Protocol)\tDate\tTime", 0), 0u) << added;
            EXPECT_TRUE(events_.Take().empty());
        } else {
            EXPECT_FALSE(file.IsOpen());
            EXPECT_EQ(added, c.outcome == Refused ? "" : sessionHeader);
            EXPECT_EQ(events_.Take(), (Calls{"stop sender", "status sender 3",
                                             "message The export stats file " + p.string() +
                                                 " has reached the maximum size defined."}));
        }
        nv::CloseExportFile(file);
        fs::remove(p);
    }
}

TEST_F(ExportFileTest, GrowingPastTheLimitBetweenWritesStopsThatSideOnly) {
    SetUsedUnit(1);
    const fs::path sp = dir_ / "sender.txt";
    const fs::path rp = dir_ / "receiver.txt";
    SetExportName(g_SenderExport, sp.string());
    SetExportName(g_ReceiverExport, rp.string());
    nv::ExportFile& sender = nv::SenderExportFile();
    nv::ExportFile& receiver = nv::ReceiverExportFile();
    ASSERT_EQ(nv::OpenExportFile(sender, g_SenderExport.FileName, false, 1), 1);
    ASSERT_EQ(nv::OpenExportFile(receiver, g_ReceiverExport.FileName, true, 1), 1);
    EXPECT_TRUE(nv::fExportWrite("line one\r\n", sender, 1, false));
    const std::string before = ReadFileBytes(sp);

    // Another writer takes the file exactly to 1 MiB: still written to.
    fs::resize_file(sp, 1'048'576);
    std::string kept = ReadFileBytes(sp);
    EXPECT_TRUE(nv::fExportWrite("line two\r\n", sender, 1, false));
    EXPECT_TRUE(events_.Take().empty());
    kept += "line two\r\n";
    // Now past it: the next block is dropped and the export stops.
    EXPECT_FALSE(nv::fExportWrite("line three\r\n", sender, 1, false));
    EXPECT_FALSE(sender.IsOpen());
    EXPECT_EQ(events_.Take(), (Calls{"stop sender", "status sender 3",
                                     "message The export stats file " + sp.string() +
                                         " has reached the maximum size defined."}));
    EXPECT_EQ(ReadFileBytes(sp), kept);
    EXPECT_EQ(kept.substr(0, before.size()), before);
    // Closed: writes are no-ops that succeed.
    EXPECT_TRUE(nv::fExportWrite("late\r\n", sender, 1, false));
    EXPECT_EQ(ReadFileBytes(sp), kept);

    // The receiver goes on.
    EXPECT_TRUE(receiver.IsOpen());
    EXPECT_TRUE(nv::fExportWrite("receiver line\r\n", receiver, 1, true));
    EXPECT_TRUE(events_.Take().empty());
}

TEST_F(ExportFileTest, ASampleBlockWithNothingToWriteStillChecksTheSize) {
    events_.SetScenarioMode(true);  // no box while a scenario runs: the message is kept unshown
    const fs::path p = dir_ / "empty_block.txt";
    SetExportName(g_ReceiverExport, p.string());
    nv::ExportFile& file = nv::ReceiverExportFile();
    ASSERT_EQ(nv::OpenExportFile(file, g_ReceiverExport.FileName, true, 1), 1);
    fs::resize_file(p, 1'000'001);
    WriteExportLines(g_RuntimeSnapshot, nullptr, true, file, false, -1, 1, false, "");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(events_.Take(), (Calls{"stop receiver", "status receiver 3",
                                     "unshown The export stats file " + p.string() +
                                         " has reached the maximum size defined."}));
}

// Every name that cannot be opened is told with the file and the system's
// reason in words: a missing folder, a folder the user may not write (as an
// ordinary user: root writes anywhere), a name too long, and names that lead
// to no plain file (a folder, a FIFO without a reader, a device, a file of
// /proc, a blank name), which are never opened or written.
TEST_F(ExportFileTest, FilesThatCannotBeOpened) {
    const fs::path folder = dir_ / "folder";
    fs::create_directory(folder);
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    const fs::path fifo = dir_ / "x.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string tooLong = (dir_ / std::string(300, 'x')).string();
    std::string why;
    const auto user = nvtest::TestUser(&why);
    if (user) nvtest::HandOver(dir_.path(), *user);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        std::string name, reason;
        bool asUser = false;
    } cases[] = {
        {(dir_ / "missing" / "stats.txt").string(), "No such file or directory"},
        {(locked / "stats.txt").string(), "Permission denied", true},
        {folder.string(), "It is a folder, not a plain file"},
        {fifo.string(), "It is a named pipe (FIFO), not a plain file"},
        {"/dev/full", "It is a device, not a plain file"},
        {"/proc/self/mem", "It is a file of the system (/proc, /sys), not a plain file"},
        {"", "The file name is blank"},
        {" \t", "The file name is blank"},
        {tooLong, "File name too long"},
    };
    for (const Case& c : cases) {
        if (c.asUser && !user) {
            std::cout << "skipped " << c.name << ": " << why << "\n";
            continue;
        }
        std::optional<nvtest::ActingAs> as;
        if (c.asUser) as.emplace(*user);
        nv::g_SenderExportErrorShown = 0;
        g_SenderExport.Armed = 1;
        nv::ExportFile& file = nv::SenderExportFile();
        EXPECT_EQ(nv::OpenExportFile(file, c.name, false, 10), 0) << c.name;
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(g_SenderExport.Armed, 0);
        EXPECT_EQ(events_.Take(), (Calls{"stop sender", "status sender 3",
                                         "message Netvolley V2 can't open the export statistics file '" + c.name +
                                             "' (" + c.reason + "). Export of Statistics has been aborted."}));
        EXPECT_EQ(nv::LastExportOpenFailure(false), c.name + ": " + c.reason);
    }
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_TRUE(fs::is_empty(locked));
    EXPECT_FALSE(fs::exists(" \t"));
    // The name is never cut to fit: nothing was created under a shorter name.
    EXPECT_FALSE(fs::exists(tooLong.substr(0, 259)));
}

TEST_F(ExportFileTest, ANonAsciiNameFromTheRecordOpensTheUtf8File) {
    std::string recordName;
    ASSERT_TRUE(nv::RecordFileName((dir_ / "r\xC3\xA9" "sultats.txt").string(), sizeof g_SenderExport.FileName, recordName));
    SetExportName(g_SenderExport, recordName);
    nv::ExportFile& file = nv::SenderExportFile();
    ASSERT_EQ(nv::OpenExportFile(file, g_SenderExport.FileName, false, 10), 1);
    nv::CloseExportFile(file);
    EXPECT_TRUE(fs::exists(dir_ / "r\xC3\xA9" "sultats.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "r\xE9" "sultats.txt"));
}

TEST_F(ExportFileTest, OpenFailureMessageOncePerArming) {
    const std::string bad = (dir_ / "no" / "such.txt").string();
    struct Step {
        uint8_t armed;
        bool scenario;
        const char* said;  // how the message is given, or nullptr
    } steps[] = {
        {1, false, "message "},  // first failure of the run: a box
        {0, false, nullptr},     // again without re-arming: silent
        {1, true, "unshown "},   // re-armed, but a scenario runs: no box, kept unshown
        {0, false, nullptr},
        {1, false, "message "},  // re-armed
    };
    for (const Step& s : steps) {
        g_ReceiverExport.Armed = s.armed;
        events_.SetScenarioMode(s.scenario);
        EXPECT_EQ(nv::OpenExportFile(nv::ReceiverExportFile(), bad, true, 10), 0);
        Calls calls = events_.Take();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0], "stop receiver");
        EXPECT_EQ(calls[1], "status receiver 3");
        if (s.said) {
            ASSERT_EQ(calls.size(), 3u);
            EXPECT_EQ(calls[2], s.said + ("Netvolley V2 can't open the export statistics file '" + bad +
                                          "' (No such file or directory). Export of Statistics has been aborted."));
        } else {
            EXPECT_EQ(calls.size(), 2u);
        }
        EXPECT_EQ(nv::g_ReceiverExportErrorShown.load(), 1);
        EXPECT_EQ(g_ReceiverExport.Armed, 0);
    }
}

TEST_F(ExportFileTest, FailedWritesLoseTheirBlockKeepTheExportAndSaySoOnce) {
    nvtest::SmallFilesystem disk(64 * 1024);
    if (!disk.why().empty()) GTEST_SKIP() << disk.why();
    const std::string name = (disk.root() / "stats.txt").string();
    SetExportName(g_ReceiverExport, name);
    ASSERT_TRUE(disk.Fill());
    nv::ExportFile& file = nv::ReceiverExportFile();
    const std::string message = "message Netvolley V2 can't write to the export statistics file '" + name + "' (" +
                                std::string(std::strerror(ENOSPC)) +
                                "). Its lines are lost until the file can be written again; the export goes on.";
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        // The header writes fail: the file is open all the same and the
        // first failure says so.
        ASSERT_EQ(nv::OpenExportFile(file, g_ReceiverExport.FileName, true, 10), 1);
        EXPECT_TRUE(file.IsOpen());
        EXPECT_EQ(events_.Take(), (Calls{"status receiver 4", message}));
        for (int block = 0; block < 3; ++block) {
            EXPECT_FALSE(nv::fExportWrite("block\r\n", file, 10, true));
            EXPECT_TRUE(file.IsOpen());
        }
        EXPECT_TRUE(events_.Take().empty());  // no stop, no second message
    }
}

// A disk that fills in the middle of a block (here a file size limit of the
// process): the part of the block that went in is taken back, so the file
// keeps exactly the lines written before.
TEST_F(ExportFileTest, BlockCutShortByAFullDiskLeavesNoPartialLine) {
    const fs::path p = dir_ / "short.txt";
    SetExportName(g_SenderExport, p.string());
    nv::ExportFile& file = nv::SenderExportFile();
    ASSERT_EQ(nv::OpenExportFile(file, g_SenderExport.FileName, false, 10), 1);
    ASSERT_TRUE(nv::fExportWrite("first line\r\n", file, 10, false));
    const std::string before = ReadFileBytes(p);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = before.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = nv::fExportWrite(std::string(100, 'x') + "\r\n", file, 10, false);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(ReadFileBytes(p), before);
    EXPECT_TRUE(nv::fExportWrite("after\r\n", file, 10, false));  // later blocks are tried again
    EXPECT_EQ(ReadFileBytes(p), before + "after\r\n");
}

// Writes that fail in spells (here a file size limit of the process that
// stops the file, then is lifted): the first failure of each spell says so
// and tells the page that lines are lost, the blocks of the spell are lost
// without a word, and the first block written ends the spell. An empty block
// (no row running) proves nothing and ends none.
TEST_F(ExportFileTest, EachSpellOfFailedWritesIsToldOnceAndEndsWithTheNextBlockWritten) {
    const fs::path p = dir_ / "spells.txt";
    SetExportName(g_SenderExport, p.string());
    nv::ExportFile& file = nv::SenderExportFile();
    ASSERT_EQ(nv::OpenExportFile(file, g_SenderExport.FileName, false, 10), 1);
    events_.Take();
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const std::string told = "message Netvolley V2 can't write to the export statistics file '" + p.string() + "' (" +
                             std::strerror(EFBIG) +
                             "). Its lines are lost until the file can be written again; the export goes on.";
    for (int spell = 0; spell < 2; ++spell) {
        SCOPED_TRACE(spell);
        const std::string before = ReadFileBytes(p);
        rlimit small = old;
        small.rlim_cur = before.size();
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_FALSE(nv::fExportWrite("lost\r\n", file, 10, false));
        EXPECT_EQ(events_.Take(), (Calls{"status sender 4", told}));
        EXPECT_FALSE(nv::fExportWrite("lost too\r\n", file, 10, false));
        EXPECT_TRUE(nv::fExportWrite("", file, 10, false));
        EXPECT_TRUE(events_.Take().empty());
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_TRUE(nv::fExportWrite("written\r\n", file, 10, false));
        EXPECT_EQ(events_.Take(), Calls{"status sender 5"});
        EXPECT_TRUE(nv::fExportWrite("again\r\n", file, 10, false));
        EXPECT_TRUE(events_.Take().empty());
        EXPECT_EQ(ReadFileBytes(p), before + "written\r\nagain\r\n");
    }
    std::signal(SIGXFSZ, oldHandler);
}

// The automation command REGISTER STATISTICS: stops an open export, tests
// the file and then rebuilds the block, keeping the enabled mark; a file it
// refuses leaves the block as it was, byte for byte.
TEST_F(ExportFileTest, RegisterStatisticsRebuildsTheBlockAndTestsTheFile) {
    const int32_t columns[13] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const int32_t cnx[16] = {1, 2, 0, 1};  // only exact 1 selects
    const fs::path good = dir_ / "registered.txt";
    struct Case {
        bool receiver;
        std::string name;
        bool ok;
    } cases[] = {
        {false, good.string(), true},
        {true, good.string(), true},  // the two sides' names are not compared
        {false, (dir_ / "no" / "x.txt").string(), false},
        {true, (dir_ / std::string(300, 'y')).string(), false},
        {false, "/dev/full", false},
        {true, "/proc/self/mem", false},
        {false, " ", false},
    };
    for (const Case& c : cases) {
        ExportParameters& block = c.receiver ? g_ReceiverExport : g_SenderExport;
        std::memset(&block, 0x5A, sizeof block);  // stale contents, pad bytes included
        block.AutoExport = 1;
        const fs::path open = dir_ / "open_before.txt";
        SetExportName(block, open.string());
        block.MaxSizeMB = 10;
        ASSERT_EQ(nv::OpenExportFile(nv::SideExportFile(c.receiver), open.string(), c.receiver, 10), 1);
        events_.Take();

        const ExportParameters before = block;

        EXPECT_EQ(nv::RegisterExportParameters(c.receiver, columns, cnx, c.name, 25), c.ok) << c.name;
        EXPECT_FALSE(nv::SideExportFile(c.receiver).IsOpen());
        EXPECT_EQ(events_.Take(), Calls{std::string("stop ") + (c.receiver ? "receiver" : "sender")});
        if (!c.ok) {
            EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0) << c.name;
            continue;
        }
        EXPECT_EQ(block.Armed, 1);
        EXPECT_EQ(block.IsReceiver, c.receiver ? 1 : 0);
        EXPECT_EQ(block.AnyCnxSelected, 0);
        EXPECT_EQ(block.AnyColumnSelected, 0);
        EXPECT_EQ(block.CnxSelected[0], 1);
        EXPECT_EQ(block.CnxSelected[1], 0);
        EXPECT_EQ(block.CnxSelected[3], 1);
        EXPECT_EQ(block.CnxSelected[15], 0);
        EXPECT_EQ(block.ColumnSelected[0] + block.ColumnSelected[2] + block.ColumnSelected[12], 3);
        EXPECT_EQ(block.ColumnSelected[1], 0);
        EXPECT_EQ(block.Pad293[0], 0);
        EXPECT_EQ(block.MaxSizeMB, 25);
        EXPECT_EQ(block.AutoExport, 1);
        EXPECT_EQ(nv::FieldText(block.FileName), c.name);
        EXPECT_TRUE(fs::exists(c.name));
    }
    EXPECT_EQ(fs::file_size(good), 0u);  // created empty, never written
}

// What the engine threads of the race below have done: each writes a few
// lines per open of the file, counted, so that the file stays small however
// long the reopening goes on.
struct RaceWriters {
    static constexpr int kThreads = 8;
    static constexpr uint64_t kLinesPerOpen = 3;
    std::atomic<uint64_t> opens{0};
    std::array<std::atomic<uint64_t>, kThreads> writes{};
    std::array<bool, kThreads> wroteWhileOpen{};
    std::array<int, kThreads> periodsWritten{};

    void Write(int i, const std::stop_token& stop) {
        uint64_t seen = ~uint64_t{0};
        uint64_t left = 0;
        while (!stop.stop_requested()) {
            const uint64_t now = opens.load();
            if (now != seen) seen = now, left = kLinesPerOpen;
            if (left == 0) {
                std::this_thread::yield();
                continue;
            }
            g_RuntimeStatistics.Cnx[i].ErrorExported.store(0);  // as a new start would
            nv::ReportExportError(false, i, "socket error " + std::to_string(i));
            writes[i].fetch_add(1);
            --left;
        }
    }
    bool Settled() const {
        for (int i = 0; i < kThreads; ++i)
            if (!wroteWhileOpen[i] || periodsWritten[i] < 3) return false;
        return true;
    }
    // Called while the file is open: waits a little for the threads still
    // missing, then notes what each did. A count that rose by two since the
    // open means one whole write fell inside this open period.
    void Observe() {
        std::array<uint64_t, kThreads> atOpen;
        for (int i = 0; i < kThreads; ++i) atOpen[i] = writes[i].load();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (!Settled() && !ProgressSince(atOpen) && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        for (int i = 0; i < kThreads; ++i) {
            const uint64_t n = writes[i].load() - atOpen[i];
            wroteWhileOpen[i] = wroteWhileOpen[i] || n >= 2;
            if (n > 0) ++periodsWritten[i];
        }
    }
    bool ProgressSince(const std::array<uint64_t, kThreads>& atOpen) const {
        for (int i = 0; i < kThreads; ++i)
            if (!wroteWhileOpen[i] && writes[i].load() - atOpen[i] >= 2) return true;
        return false;
    }
};

// Engine threads write ERROR lines while the GUI thread closes and reopens
// the file: every line lands whole and no write uses a closed file. The
// reopening goes on until each thread has made a whole write inside an open
// period and has written across several reopens, however late the threads
// get to run.
TEST_F(ExportFileTest, EngineErrorsRaceCloseAndReopen) {
    constexpr int kThreads = RaceWriters::kThreads;
    constexpr int32_t kMaxMB = 500;  // far above what even a long wait writes
    g_SenderExport.MaxSizeMB = kMaxMB;
    const fs::path p = dir_ / "race.txt";
    SetExportName(g_SenderExport, p.string());
    for (int i = 0; i < 16; ++i) g_SenderExport.CnxSelected[i] = 1;
    nv::ExportFile& file = nv::SenderExportFile();
    ASSERT_EQ(nv::OpenExportFile(file, g_SenderExport.FileName, false, kMaxMB), 1);

    RaceWriters race;
    std::vector<std::jthread> engines;  // stopped and joined on every way out
    for (int i = 0; i < kThreads; ++i)
        engines.emplace_back([i, &race](std::stop_token stop) { race.Write(i, stop); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int reopens = 0;
    for (; (reopens < 200 || !race.Settled()) && std::chrono::steady_clock::now() < deadline; ++reopens) {
        race.Observe();
        nv::CloseExportFile(file);
        ASSERT_EQ(nv::OpenExportFile(file, g_SenderExport.FileName, false, kMaxMB), 1);
        race.opens.fetch_add(1);
    }
    for (auto& t : engines) t.request_stop();
    engines.clear();
    nv::CloseExportFile(file);
    ASSERT_TRUE(race.Settled()) << "the engine threads did not all write within the deadline (" << reopens
                                << " reopens)";

    std::string bytes = ReadFileBytes(p);
    std::size_t pos = 0;
    std::array<int, kThreads> errors{};
    while (pos < bytes.size()) {
        std::size_t end = bytes.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        std::string line = bytes.substr(pos, end - pos);
        if (line.rfind("Connection #0", 0) == 0 && line.find(" ERROR\t") != std::string::npos) {
            const int cnx = line[13] - '1';
            ASSERT_TRUE(cnx >= 0 && cnx < kThreads) << line;
            ++errors[cnx];
            EXPECT_NE(line.find("\tsocket error " + std::to_string(cnx)), std::string::npos) << line;
        } else {
            EXPECT_TRUE(line.empty() || line.rfind("Starting session", 0) == 0 ||
                        line == "Netvolley V2 Zentrel Sender" || line.rfind("Connection #i", 0) == 0)
                << line;
        }
        pos = end + 2;
    }
    for (int i = 0; i < kThreads; ++i) EXPECT_GT(errors[i], 0) << "connection " << i + 1;
}

}  // namespace
}  // namespace nvtest
