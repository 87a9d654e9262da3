/*
 * Tests LoadGeneratorSettings against a per-user settings file in a private home. The loader fills
 * a GeneratorAppSettings object and several global atomics, writes any missing defaults back to
 * the file, and reports unusable values through the event log sink. The tests check how stored
 * values are read: any letter case, hex or decimal, ranges, and the 0xFFFFFFFF "missing" marker.
 * They also check that text a person wrote is never rewritten, that each problem is reported once,
 * and that unchanged settings leave the file untouched. The fixture resets the globals around
 * every test because the loader writes process-wide state.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "generator/settings/settings_values.h"
#include "platform/eventlog/event_log.h"
#include "platform/settings/settings_store.h"
#include "tests/support/temp_env.h"

namespace {

class SettingsLoader : public ::testing::Test {
protected:
    // The loader writes globals, so each test starts from the reset state instead of whatever a
    // previous test left behind.
    void SetUp() override { ResetGeneratorSettingsForTest(); }
    void TearDown() override {
        // The debug file is opened by the loader when a debug file name is set. It is closed
        // before resetting so that the next test can open its own.
        CloseDebugFile();
        ResetGeneratorSettingsForTest();
    }
    // The per-user settings file the loader reads and writes, under the private configuration
    // home.
    std::filesystem::path UserFile() const {
        return home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf";
    }
    // Reads the file fresh on each call. An absent key gives a String placeholder named
    // "<missing>" whose dword is 0, so a test that reads .dword on a missing key sees 0.
    nv::RegValue Stored(const char* name) const {
        nv::IniDocument doc = nv::ReadSettingsFile(UserFile());
        const nv::RegValue* v = doc.Find("Settings", name);
        return v ? *v : nv::RegValue{"<missing>", nv::RegType::String, 0, "<missing>", ""};
    }
    void Store(const std::string& text) {
        std::filesystem::create_directories(UserFile().parent_path());
        nvtest::WriteFileBytes(UserFile(), text);
    }
    // Declared before app_, so the private home exists for the whole life of the fixture's
    // settings object.
    nvtest::PrivateHome home_;
    GeneratorAppSettings app_;
};

// With no file, the loader must write exactly twelve DWORD defaults plus two strings (the debug
// file name and the install path passed in), and must not write StartingMode.
TEST_F(SettingsLoader, FreshStoreReceivesExactlyTheDefaults) {
    LoadGeneratorSettings(app_, "/opt/nv/NetvolleyV2Zentrel");
    const std::map<std::string, uint32_t> dwords = {{"DebugLevel", 1},
                                                    {"TCPInactivity", 5},
                                                    {"SCTPInactivity", 5},
                                                    {"SCTPMaxChunkInQueue", 50},
                                                    {"UDPInactivity", 5},
                                                    {"SendTimeout", 10},
                                                    {"TCPReceiverPacketSize", 8192},
                                                    {"TCPConnectRetryCounter", 1},
                                                    {"TCPNoDelay", 0},
                                                    {"EnableMultipleInstance", 0},
                                                    {"RPCPort", 11003},
                                                    {"UsedUnit", 0}};
    nv::IniDocument doc = nv::ReadSettingsFile(UserFile());
    ASSERT_TRUE(doc.HasSection("Settings"));
    std::map<std::string, nv::RegValue> got;
    for (const nv::RegValue& v : doc.ValuesOf("Settings")) got[v.name] = v;
    // The +2 accounts for DebugFileName and NVV2Path, so any additional default written by the
    // loader fails here.
    EXPECT_EQ(got.size(), dwords.size() + 2);
    for (const auto& [name, value] : dwords) {
        ASSERT_TRUE(got.count(name)) << name;
        EXPECT_EQ(got[name].type, nv::RegType::Dword) << name;
        EXPECT_EQ(got[name].dword, value) << name;
    }
    EXPECT_EQ(got["DebugFileName"].text, "NVV2_DEBUG.LOG");
    EXPECT_EQ(got["NVV2Path"].text, "/opt/nv/NetvolleyV2Zentrel");
    EXPECT_FALSE(got.count("StartingMode"));
    // Inactivity and timeout settings are stored in seconds and held in milliseconds: 5 becomes
    // 5000 ms and 10 becomes 10000 ms.
    EXPECT_EQ(g_TcpInactivityMs.load(), 5000);
    EXPECT_EQ(g_SendTimeoutMs.load(), 10000);
    EXPECT_EQ(app_.RPCPort, 11003);
    EXPECT_EQ(app_.AutomationToolPathFound, 0);
}

TEST_F(SettingsLoader, StoredValuesInAnyLetterCaseReplaceTheDefaults) {
    auto log = home_.dir() / "dbg.log";
    // Key names and the section header are matched regardless of letter case. Values after dword:
    // are hex, so 1e becomes 30 s (30000 ms) and 4000 becomes port 16384 (0x4000).
    Store(
        "[settings]\n"
        "debuglevel=dword:00010001\n"
        "DEBUGFILENAME=\"" +
        log.string() +
        "\"\n"
        "tcpinactivity=dword:1e\n"
        "UdpInactivity=dword:2\n"
        "sendtimeout=dword:0\n"
        "TcpConnectRetryCounter=dword:3\n"
        "tcpnodelay=dword:1\n"
        "enablemultipleinstance=dword:1\n"
        "rpcport=dword:4000\n"
        "usedunit=dword:2\n");
    LoadGeneratorSettings(app_, "");
    EXPECT_EQ(g_GeneratorDebugLevel.load(), 0x10001);
    EXPECT_EQ(g_TcpInactivityMs.load(), 30000);
    EXPECT_EQ(g_UdpInactivityMs.load(), 2000);
    EXPECT_EQ(g_SendTimeoutMs.load(), 0);
    EXPECT_EQ(g_TcpConnectRetryCounter.load(), 3);
    EXPECT_EQ(g_TcpNoDelay.load(), 1);
    EXPECT_EQ(app_.EnableMultipleInstance, 1);
    EXPECT_EQ(app_.RPCPort, 0x4000);
    EXPECT_EQ(g_GeneratorUsedUnit.load(), 2);
    // Unit 2 selects the unit words tested here, in contrast to the "kB" seen with unit 0 in the
    // next test.
    EXPECT_STREQ(g_VolumeUnitWords[0], "KiB");
    EXPECT_STREQ(g_RateUnitWords[3], "Tib/s");
    EXPECT_EQ(app_.DebugFileName, log.string());
    // The debug file is closed first so that everything the loader logged is on disk before it is
    // read.
    CloseDebugFile();
    std::string text = nvtest::ReadFileBytes(log);
    EXPECT_NE(text.find("--- Starting session "), std::string::npos);
    // The session header line records the debug level in hex, the TCP values and the send timeout;
    // its wording, including the spelling of "timout", must match exactly.
    EXPECT_NE(
        text.find("Debug x10001 TCP (inactivity 30000 ms Rec PacketSize 8192 bytes) Send timout 0 ms\r\n"),
        std::string::npos)
        << text;
    // Nothing was rewritten in another spelling.
    std::string stored = nvtest::ReadFileBytes(UserFile());
    // Found keys are kept in the spelling the person used; the loader must not add a
    // canonical-case duplicate.
    EXPECT_EQ(stored.find("TCPInactivity"), std::string::npos);
    EXPECT_EQ(Stored("TCPInactivity").dword, 0x1eu);
}

// Each case stores one TCPReceiverPacketSize value alongside three fixed bad values. The fixed
// values must always fall back: a port of 0x100000 is out of range, TCPInactivity 0x7fffffff is
// refused, and UsedUnit as a string is the wrong type.
TEST_F(SettingsLoader, UnusableValuesFallBackToDefaults) {
    struct Case {
        const char* stored;  // text after "TCPReceiverPacketSize="
        int32_t held;
        bool rewritten;  // the default replaced what was stored
    };
    // From these cases, 65536 is still accepted while 70000 falls back to 8192. Zero also falls
    // back but is left in the file; only 0xFFFFFFFF counts as missing and has the default written
    // over it.
    const Case cases[] = {
        {"dword:00011170", 8192, false},                                   // 70,000
        {"dword:00010000", 65536, false},                                  // 65,536 stays
        {"dword:00000000", 8192, false},  {"dword:ffffffff", 8192, true},  // reads as missing
        {"\"big\"", 8192, false},                                          // wrong type: left as written
    };
    for (const Case& c : cases) {
        // The loop reuses one fixture, so the globals are reset for each case.
        ResetGeneratorSettingsForTest();
        Store(std::string("[Settings]\nTCPReceiverPacketSize=") + c.stored +
              "\nRPCPort=dword:00100000\n"
              "TCPInactivity=dword:7fffffff\nUsedUnit=\"x\"\n");
        GeneratorAppSettings app;
        LoadGeneratorSettings(app, "");
        EXPECT_EQ(g_TcpReceiverPacketSize.load(), c.held) << c.stored;
        nv::RegValue v = Stored("TCPReceiverPacketSize");
        if (c.rewritten) {
            EXPECT_EQ(v.type, nv::RegType::Dword) << c.stored;
            EXPECT_EQ(v.dword, 8192u) << c.stored;
        }
        EXPECT_EQ(app.RPCPort, 11003);
        EXPECT_EQ(g_TcpInactivityMs.load(), 5000);
        EXPECT_EQ(Stored("UsedUnit").dword, 0u);
        EXPECT_STREQ(g_VolumeUnitWords[0], "kB");
    }
}

TEST_F(SettingsLoader, NumbersWrittenByHandAreReadAndUnreadableValuesStayAsWritten) {
    // Values written by hand without "dword:" are read as numbers: 23417 is decimal, "0x1E" is hex
    // 30 (30000 ms), and " 7 " allows surrounding spaces. "lots", a quoted string, and 2^32 (too
    // big for 32 bits) are unreadable and fall back to their defaults.
    const std::string written =
        "[Settings]\nRPCPort=23417\nTCPInactivity=0x1E\nUDPInactivity= 7 \n"
        "TCPReceiverPacketSize=lots\nSendTimeout=\"12\"\nTCPNoDelay=4294967296\n";
    Store(written);
    nv::RecordingEventLog log;
    // Sink installed only for the load, so messages from other steps do not enter the recorded
    // list.
    nv::SetEventLogSink(&log);
    LoadGeneratorSettings(app_, "");
    nv::SetEventLogSink(nullptr);
    EXPECT_EQ(app_.RPCPort, 23417);
    EXPECT_EQ(g_TcpInactivityMs.load(), 30000);
    EXPECT_EQ(g_UdpInactivityMs.load(), 7000);
    EXPECT_EQ(g_TcpReceiverPacketSize.load(), 8192);
    EXPECT_EQ(g_SendTimeoutMs.load(), 10000);
    EXPECT_EQ(g_TcpNoDelay.load(), 0);
    // Every line stays as the person wrote it (the missing values are added).
    const std::string stored = nvtest::ReadFileBytes(UserFile());
    // Each line is searched with its surrounding newlines, so it must appear as a whole line, byte
    // for byte.
    for (const char* line :
         {"\nRPCPort=23417\n", "\nTCPInactivity=0x1E\n", "\nUDPInactivity= 7 \n",
          "\nTCPReceiverPacketSize=lots\n", "\nSendTimeout=\"12\"\n", "\nTCPNoDelay=4294967296\n"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << " in\n" << stored;
    // Each unreadable value is reported once, with the file, the key and the value.
    std::vector<std::string> texts;
    for (const auto& e : log.entries()) texts.push_back(e.text);
    // Exactly three reports: one for each unreadable value, and none for the hand-written numbers
    // that were read.
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    // Each report names the key and its raw value, then the section and the full path of the file.
    const std::string in = " in [Settings] of '" + UserFile().string() + "'";
    EXPECT_NE(texts[0].find("SendTimeout=\"12\"" + in), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("TCPReceiverPacketSize=lots" + in), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("the default 8192 is used"), std::string::npos) << texts[1];
    EXPECT_NE(texts[2].find("TCPNoDelay=4294967296" + in), std::string::npos) << texts[2];
}

// A port that is no TCP port keeps the default and is told, the line left as
// written; -1 (0xFFFFFFFF) counts as missing, the default written in its place.
TEST_F(SettingsLoader, APortOutsideItsRangeIsToldOnceAndTheDefaultHolds) {
    // Out-of-range ports (negative, 0, above 65535) are reported and left in the file. -1 is read
    // as the missing marker, so the default 11003 (0x2afb) replaces it as a dword line.
    struct Case {
        const char* written;
        const char* told;
        const char* stored;  // the line afterwards
    };
    const Case cases[] = {
        {"-5",
         "can't use the setting RPCPort=-5 in [Settings] of '%': it must be 1 to 65535; it is left as "
         "written and 11003 is used.",
         "RPCPort=-5"},
        {"0", "can't use the setting RPCPort=0 in [Settings] of '%': it must be 1 to 65535", "RPCPort=0"},
        {"65536", "can't use the setting RPCPort=65536 in [Settings] of '%': it must be 1 to 65535",
         "RPCPort=65536"},
        {"-1",
         "reads the setting RPCPort=-1 in [Settings] of '%' as missing (0xFFFFFFFF, also written -1, marks a "
         "missing value); the default 11003 is written in its place and used.",
         "RPCPort=dword:00002afb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        Store(std::string("[Settings]\nRPCPort=") + c.written + "\n");
        nv::RecordingEventLog log;
        nv::SetEventLogSink(&log);
        GeneratorAppSettings app;
        LoadGeneratorSettings(app, "");
        nv::SetEventLogSink(nullptr);
        EXPECT_EQ(app.RPCPort, 11003);
        std::string told = c.told;
        // '%' in the expected text stands for the settings file path, which is only known at run
        // time.
        told.replace(told.find('%'), 1, UserFile().string());
        ASSERT_EQ(log.entries().size(), 1u);
        // Every report begins with the program's name followed by the expected message; rfind with
        // start 0 checks that prefix.
        EXPECT_EQ(log.entries()[0].text.rfind("Netvolley V2 Zentrel " + told, 0), 0u)
            << log.entries()[0].text;
        EXPECT_NE(nvtest::ReadFileBytes(UserFile()).find(std::string("[Settings]\n") + c.stored + "\n"),
                  std::string::npos);
    }
}

// What start-up cannot read of a file is told once, with what is used: a
// header without its ']' (its values unread, a [Settings] added for the
// defaults), and bytes that are no text (UTF-16 without its byte order
// mark), which are left byte for byte.
TEST_F(SettingsLoader, WhatCannotBeReadIsToldOnceAndNothingOfItIsLost) {
    // The length 42 is given explicitly because the literal holds NUL bytes: 21 characters, each
    // followed by a zero byte, so the first NUL is at byte 1.
    const std::string noMark = std::string("[\0S\0e\0t\0t\0i\0n\0g\0s\0]\0\n\0R\0P\0C\0P\0o\0r\0t\0=\0""1\0\n\0", 42);
    const struct {
        const char* what;
        std::string written;
        const char* told;
        // With no ']' the header is unread, so the loader appends a new [Settings] with defaults
        // after the original text. With a NUL byte the whole file is unreadable, and it must stay
        // unchanged byte for byte.
        bool kept;  // the file keeps every byte (else it begins with them)
    } cases[] = {
        {"no ']'", "[Settings\nRPCPort=23417\n",
         "can't read the line [Settings of '%' as a section header (its closing ']' is missing)", false},
        {"UTF-16 without its mark", noMark, "can't read the settings file '%': it holds a NUL byte at byte 1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store(c.written);
        nv::RecordingEventLog log;
        nv::SetEventLogSink(&log);
        GeneratorAppSettings app;
        LoadGeneratorSettings(app, "/opt/nv/NetvolleyV2Zentrel");
        nv::SetEventLogSink(nullptr);
        EXPECT_EQ(app.RPCPort, 11003);
        std::string told = c.told;
        told.replace(told.find('%'), 1, UserFile().string());
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].text.rfind("Netvolley V2 Zentrel " + told, 0), 0u) << log.entries()[0].text;
        const std::string after = nvtest::ReadFileBytes(UserFile());
        if (c.kept) {
            EXPECT_EQ(after, c.written);
        } else {
            // The original text must stay as a prefix, followed by a newline and the added
            // section, which begins with DebugLevel.
            EXPECT_EQ(after.rfind(c.written + "\n[Settings]\nDebugLevel=dword:00000001\n", 0), 0u) << after;
        }
    }
}

// The machine file comes from XDG_CONFIG_DIRS. There, the key is read before any section header,
// and the [Settings] entry is ignored. A user [Settings] key, matched regardless of case, takes
// priority. A user key with an empty value, and no machine file, leaves the path not found.
TEST_F(SettingsLoader, ToolPathFromUserKeyElseMachineKey) {
    nvtest::TempDir machine;
    nvtest::ScopedEnv dirs("XDG_CONFIG_DIRS", machine.str());
    std::filesystem::create_directories(machine / "Korvex");
    nvtest::WriteFileBytes(
        machine / "Korvex" / "NetvolleyV2Zentrel.conf",
        "automatonpath=\"/opt/machine/Aut_NVV2\"\n[Settings]\nAutomatonPath=\"/not/here\"\n");
    LoadGeneratorSettings(app_, "");
    EXPECT_EQ(app_.AutomationToolPathFound, 1);
    EXPECT_STREQ(app_.AutomationToolPath, "/opt/machine/Aut_NVV2");

    // A path of 403 characters is cut to 254 and keeps its start; AutomatonPathOther must not be
    // matched as the key.
    std::string longPath(400, 'p');
    Store("[Settings]\nAUTOMATONPATH=\"/x/" + longPath + "\"\nAutomatonPathOther=\"no\"\n");
    GeneratorAppSettings user;
    LoadGeneratorSettings(user, "");
    EXPECT_EQ(user.AutomationToolPathFound, 1);
    EXPECT_EQ(std::strlen(user.AutomationToolPath), 254u);  // cut inside its field
    EXPECT_EQ(std::string(user.AutomationToolPath, 4), "/x/p");

    Store("[Settings]\nAutomatonPath=\"\"\n");
    std::filesystem::remove(machine / "Korvex" / "NetvolleyV2Zentrel.conf");
    GeneratorAppSettings none;
    LoadGeneratorSettings(none, "");
    EXPECT_EQ(none.AutomationToolPathFound, 0);
}

// The configuration home cannot be created, so nothing is written. The defaults must still be
// held, and the failure is reported exactly once.
TEST_F(SettingsLoader, UnwritableStoreKeepsDefaultsAndReports) {
    nv::RecordingEventLog log;
    nv::SetEventLogSink(&log);
    nvtest::ScopedEnv cfg("XDG_CONFIG_HOME", "/proc/nonexistent");
    LoadGeneratorSettings(app_, "/opt/nv/x");
    nv::SetEventLogSink(nullptr);
    EXPECT_EQ(g_TcpReceiverPacketSize.load(), 8192);
    EXPECT_EQ(app_.RPCPort, 11003);
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST_F(SettingsLoader, LaterStartsLeaveTheFileAlone) {
    // The first start writes the defaults; a start that finds them all writes
    // nothing (the open descriptor keeps the old inode from being reused).
    LoadGeneratorSettings(app_, "/opt/nv/NetvolleyV2Zentrel");
    // Holding a descriptor keeps the first file's inode in use, so if a later start replaced the
    // file, the path would necessarily point to a different inode.
    const int fd = ::open(UserFile().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 3; ++i) {
        GeneratorAppSettings again;
        LoadGeneratorSettings(again, "/opt/nv/NetvolleyV2Zentrel");
    }
    struct stat open {
    }, now{};
    // fstat reads the inode of the file opened after the first start; stat reads whichever file
    // the path names now.
    ASSERT_EQ(::fstat(fd, &open), 0);
    ASSERT_EQ(::stat(UserFile().c_str(), &now), 0);
    EXPECT_EQ(open.st_ino, now.st_ino) << "a start rewrote unchanged settings";
    ::close(fd);
}

TEST_F(SettingsLoader, StartingModeChoiceIsSaved) {
    // Saving the starting-mode choice stores it as dword 1 in [Settings], the key that a fresh
    // store never contains.
    SaveStartingModeChoice();
    EXPECT_EQ(Stored("StartingMode").dword, 1u);
}

}  // namespace
