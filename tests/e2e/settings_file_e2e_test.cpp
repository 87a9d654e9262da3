// A settings file written by a person, read by the real generator: the
// program started on the file, the automation server on the port the file
// names, and the file's bytes and the event log afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/automation/automation_client.h"
#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "platform/eventlog/event_log.h"
#include "platform/instance/instance_marker.h"
#include "tests/support/child_processes.h"
#include "tests/support/free_port.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_env.h"

namespace {

class SettingsFileE2E : public ::testing::Test {
protected:
    SettingsFileE2E()
        : events_("NV_EVENTLOG_FILE", (home_.home() / "events.log").string()),
          boxes_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()),
          qpa_("QT_QPA_PLATFORM", "offscreen") {
        // The last session's context names a free file-downloading port, so
        // that parallel tests do not meet on the default one.
        auto ctx = std::make_unique<ContextRecord>();
        nv::FillContextDefaults(*ctx);
        ctx->FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
        nv::WriteContextFile(lastContext_.string(), *ctx);
        std::filesystem::create_directories(File().parent_path());
    }

    std::filesystem::path File() const { return home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf"; }
    // The lines every file of these tests ends with: the last session.
    std::string LastSession() const { return "[LastSession]\nContext=\"" + lastContext_.string() + "\"\n"; }

    // Starts the generator on the file as it stands; false when it did not come up.
    bool StartGenerator() {
        pid_ = children_.Start(NV_EXE_NetvolleyV2Zentrel, {});
        return WaitReady();
    }
    // Waits (bounded) until the started program answers on its own marker.
    bool WaitReady() {
        const std::string name = "NetvolleyV2Zentrel." + std::to_string(pid_);
        return children_.WaitReady(pid_, [&] { return nv::IsInstanceRunning(name); });
    }
    // Whether the automation server answers on port (bounded wait).
    static bool ServerAnswersOn(int port) {
        nv::AutomationClient client;
        if (client.SetPort(port) != 0) return false;
        int32_t version = 0;
        for (int i = 0; i < 500; ++i) {
            if (client.VersionOfNVV2(version) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Ends the program as a person closes it; true when it exited by itself.
    bool CloseGenerator() {
        if (!nv::SendInstanceMessage("NetvolleyV2Zentrel." + std::to_string(pid_),
                                     nv::InstanceMessage::Close))
            return false;
        const int status = children_.WaitEnd(pid_);
        return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> texts;
        for (const auto& e : nv::ReadEventLogFile((home_.home() / "events.log").string()))
            texts.push_back(e.text);
        return texts;
    }
    // How many entries of the event log hold part.
    int EventsWith(const std::string& part) const {
        int n = 0;
        for (const std::string& t : Events()) n += t.find(part) != std::string::npos;
        return n;
    }
    void ExpectAReadOnlyFileLeftAsItIs(const std::optional<nvtest::OrdinaryUser>& user);
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    nvtest::PrivateHome home_;
    std::filesystem::path lastContext_ = home_.home() / "last.ctx";
    nvtest::ScopedEnv events_;
    nvtest::ScopedEnv boxes_;
    nvtest::ScopedEnv qpa_;
    nvtest::ChildProcesses children_{home_.home()};
    pid_t pid_ = -1;
};

// An editor's byte order mark in front of the first header: the section is
// read (the server listens on its port, no value is told as unread), and
// the defaults the program adds go into it, the mark and the person's lines
// staying where they were.
TEST_F(SettingsFileE2E, AFileWithAByteOrderMarkIsReadAsWrittenAndKeptInItsSections) {
    const int port = nvtest::FreeLoopbackPort();
    const std::string bom = "\xEF\xBB\xBF";
    const std::string written = bom + "[Settings]\r\n; my port\r\nRPCPort=" + std::to_string(port) +
                                "\r\nStartingMode=1\r\n\r\n" + LastSession();
    nvtest::WriteFileBytes(File(), written);
    ASSERT_TRUE(StartGenerator());
    EXPECT_TRUE(ServerAnswersOn(port));
    EXPECT_TRUE(CloseGenerator());

    const std::string after = nvtest::ReadFileBytes(File());
    EXPECT_EQ(
        after.rfind(
            bom + "[Settings]\r\n; my port\r\nRPCPort=" + std::to_string(port) + "\r\nStartingMode=1\r\n", 0),
        0u)
        << after;
    EXPECT_EQ(Count(after, "[Settings]"), 1) << after;
    // The defaults written back stand in [Settings], before the next section.
    const std::size_t level = after.find("\r\nDebugLevel=dword:00000001\r\n");
    ASSERT_NE(level, std::string::npos) << after;
    EXPECT_LT(level, after.find("[LastSession]")) << after;
    EXPECT_EQ(after.find("\n" + bom), std::string::npos) << after;
    EXPECT_EQ(Events(), std::vector<std::string>{}) << "nothing unread to tell";
}

// A long file with CRLF ends, as an editor of another system keeps it: the
// program comes up and answers on the port the file names (the bound only
// stops a hang), and afterwards every line the person wrote is there byte
// for byte, the values the program adds ending their lines as the file does.
TEST_F(SettingsFileE2E, AHundredThousandLineFileStartsTheProgramAndEveryLineIsKept) {
    const int port = nvtest::FreeLoopbackPort();
    std::string settings = "[Settings]\r\nRPCPort=" + std::to_string(port) +
                           "\r\nStartingMode=1\r\nFoo=dword:1\r\nDebugLevel=\r\n  Bar = 0x2  \r\n";
    for (int i = 0; i < 100000; ++i) settings += "Unknown" + std::to_string(i) + "=dword:1\r\n";
    std::string last = LastSession();
    for (std::size_t at = last.find('\n'); at != std::string::npos; at = last.find('\n', at + 2))
        last.replace(at, 1, "\r\n");
    nvtest::WriteFileBytes(File(), settings + "\r\n" + last);
    pid_ = children_.Start(NV_EXE_NetvolleyV2Zentrel, {});
    ASSERT_TRUE(children_.WaitReady(
        pid_, [&] { return nv::IsInstanceRunning("NetvolleyV2Zentrel." + std::to_string(pid_)); },
        std::chrono::seconds(30)))
        << "the program did not come up";
    EXPECT_TRUE(ServerAnswersOn(port));
    EXPECT_TRUE(CloseGenerator());

    const std::string after = nvtest::ReadFileBytes(File());
    ASSERT_EQ(after.rfind(settings, 0), 0u) << "the person's lines were changed";
    const std::size_t added = settings.size(), next = after.find("\r\n[LastSession]\r\n", added);
    ASSERT_NE(next, std::string::npos);
    const std::string defaults = after.substr(added, next - added);
    EXPECT_NE(defaults.find("TCPInactivity=dword:00000005\r\n"), std::string::npos) << defaults;
    EXPECT_EQ(Count(after, "\n"), Count(after, "\r\n")) << "a line ends otherwise than the file's";
    EXPECT_EQ(Count(after, "[Settings]"), 1);
    EXPECT_EQ(EventsWith("can't read the setting DebugLevel= in [Settings]"), 1)
        << ::testing::PrintToString(Events());
}

// A value outside any section, a value written twice, 0xFFFFFFFF written
// as -1, and values outside their range: each is told once in the event
// log with the file, the section and the line; the file keeps every line in
// its place, only the -1 takes the default written back.
TEST_F(SettingsFileE2E, UnreadLinesAndValuesOutOfRangeAreToldOnceAndStayInPlace) {
    const int port = nvtest::FreeLoopbackPort();
    const auto trace = home_.home() / "trace.log";
    const std::string debug = "DebugLevel=0x10001\nDebugFileName=\"" + trace.string() + "\"\n";
    const std::string written = "TCPNoDelay=1\n\n[Settings]\nRPCPort=" + std::to_string(port) +
                                "\nrpcport=11020\nUDPInactivity=-1\nTCPInactivity=-5\n"
                                "TCPReceiverPacketSize=70000\nStartingMode=1\n" +
                                debug + "\n" + LastSession();
    nvtest::WriteFileBytes(File(), written);
    ASSERT_TRUE(StartGenerator());
    EXPECT_TRUE(ServerAnswersOn(port));  // the first of the two ports
    EXPECT_TRUE(CloseGenerator());

    const std::string in = " in [Settings] of '" + File().string() + "'";
    const std::vector<std::string> told = {
        "Netvolley V2 Zentrel doesn't read the setting TCPNoDelay=1 of '" + File().string() +
            "': it stands outside any section",
        "Netvolley V2 Zentrel reads the setting rpcport once" + in + ": the first line, RPCPort=" +
            std::to_string(port) + ", is used; the later line rpcport=11020 is left as written and not read.",
        "Netvolley V2 Zentrel reads the setting UDPInactivity=-1" + in +
            " as missing (0xFFFFFFFF, also written -1, marks a missing value); the default 5 is written in "
            "its "
            "place and used.",
        "Netvolley V2 Zentrel can't use the setting TCPInactivity=-5" + in +
            ": it must be 0 to 2147483; it is left as written and 5 is used.",
        "Netvolley V2 Zentrel can't use the setting TCPReceiverPacketSize=70000" + in +
            ": it must be 1 to 65536; it is left as written and 8192 is used.",
    };
    const std::string traced = nvtest::ReadFileBytes(trace);
    for (const std::string& text : told) {
        EXPECT_EQ(EventsWith(text), 1) << text << "\n" << ::testing::PrintToString(Events());
        EXPECT_EQ(Count(traced, text), 1) << text << "\n" << traced;
    }
    EXPECT_EQ(Events().size(), told.size()) << ::testing::PrintToString(Events());

    const std::string after = nvtest::ReadFileBytes(File());
    EXPECT_EQ(after.rfind("TCPNoDelay=1\n\n[Settings]\nRPCPort=" + std::to_string(port) +
                              "\nrpcport=11020\nUDPInactivity=dword:00000005\nTCPInactivity=-5\n"
                              "TCPReceiverPacketSize=70000\nStartingMode=1\n" +
                              debug,
                          0),
              0u)
        << after;
    EXPECT_EQ(Count(after, "[Settings]"), 1) << after;
    EXPECT_EQ(Count(after, "TCPNoDelay="), 2) << after;  // the one outside, and the default added inside
}

// Text in UTF-16 units of either byte order (no byte order mark).
std::string Utf16Units(std::u16string_view text, bool bigEndian) {
    std::string out;
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}
std::u16string Widened(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// A UTF-16 file with its byte order mark, as Windows editors and registry
// exports write it, in either byte order: the generator reads it (the server
// answers on the port it names, nothing is told) and writes the defaults it
// adds into [Settings] as UTF-16 of the file's byte order, the person's
// lines staying byte for byte.
TEST_F(SettingsFileE2E, AUtf16FileIsReadAndKeptInItsOwnEncoding) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const int port = nvtest::FreeLoopbackPort();
        std::string last = LastSession();
        for (std::size_t at = last.find('\n'); at != std::string::npos; at = last.find('\n', at + 2))
            last.replace(at, 1, "\r\n");
        const std::u16string mine = u"\uFEFF; f\u00fcr mich \u2014 \U0001F600\r\n[Settings]\r\nRPCPort=" +
                                    Widened(std::to_string(port)) + u"\r\nStartingMode=1\r\n";
        nvtest::WriteFileBytes(File(), Utf16Units(mine + u"\r\n" + Widened(last), bigEndian));
        ASSERT_TRUE(StartGenerator());
        EXPECT_TRUE(ServerAnswersOn(port));
        EXPECT_TRUE(CloseGenerator());

        const std::string after = nvtest::ReadFileBytes(File());
        EXPECT_EQ(after.rfind(Utf16Units(mine, bigEndian), 0), 0u) << "the person's lines were changed";
        const std::size_t level = after.find(Utf16Units(u"\r\nDebugLevel=dword:00000001\r\n", bigEndian));
        ASSERT_NE(level, std::string::npos);
        EXPECT_EQ(level % 2, 0u);
        EXPECT_LT(level, after.find(Utf16Units(u"\r\n[LastSession]\r\n", bigEndian)));
        EXPECT_EQ(after.find("DebugLevel"), std::string::npos) << "a line written as UTF-8";
        EXPECT_EQ(after.size() % 2, 0u);
        EXPECT_EQ(Events(), std::vector<std::string>{}) << "nothing unread to tell";
    }
}

// A section header without its ']': told once, in the event log and the
// trace, with its line and what is read instead; its lines stay unread and
// in place, and the values under the section's own header are used.
TEST_F(SettingsFileE2E, AHeaderWithoutItsEndIsToldOnceAndItsLinesStay) {
    const int port = nvtest::FreeLoopbackPort();
    const auto trace = home_.home() / "trace.log";
    const std::string mine = "[Settings\nRPCPort=11020\nStartingMode=0\n\n[Settings]\nRPCPort=" +
                             std::to_string(port) + "\nStartingMode=1\nDebugLevel=0x10001\nDebugFileName=\"" +
                             trace.string() + "\"\n";
    nvtest::WriteFileBytes(File(), mine + "\n" + LastSession());
    ASSERT_TRUE(StartGenerator());
    EXPECT_TRUE(ServerAnswersOn(port));
    EXPECT_TRUE(CloseGenerator());

    const std::string told = "Netvolley V2 Zentrel can't read the line [Settings of '" + File().string() +
                             "' as a section header (its closing ']' is missing): it and the lines below it, up to "
                             "the next header, are left as written and not read; the settings are read in "
                             "[Settings] under its own header, and the default of each one not found there is used.";
    EXPECT_EQ(Events(), std::vector<std::string>{told});
    // The trace's lines are bounded: their beginning.
    EXPECT_EQ(Count(nvtest::ReadFileBytes(trace), told.substr(0, told.find(" (its"))), 1)
        << nvtest::ReadFileBytes(trace);
    const std::string after = nvtest::ReadFileBytes(File());
    EXPECT_EQ(after.rfind(mine, 0), 0u) << after;
    EXPECT_EQ(Count(after, "[Settings]"), 1) << after;
}

// A file the person made read-only is read and left as it is, however the
// program ends; that its changes could not be saved is told once. As root
// (CI) and as an ordinary user, whose folder lets the file be replaced.
void SettingsFileE2E::ExpectAReadOnlyFileLeftAsItIs(const std::optional<nvtest::OrdinaryUser>& user) {
    const int port = nvtest::FreeLoopbackPort();
    const std::string written =
        "[Settings]\nRPCPort=" + std::to_string(port) + "\nStartingMode=1\n\n" + LastSession();
    nvtest::WriteFileBytes(File(), written);
    if (user) nvtest::HandOver(home_.home(), *user);
    ASSERT_EQ(::chmod(File().c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(::stat(File().c_str(), &before), 0);

    {
        // The instance markers and the server answer their own user only:
        // once the program runs as the user, this test acts as the user.
        const std::vector<std::string> prefix = user ? user->prefix : std::vector<std::string>{};
        std::vector<std::string> args = prefix;
        args.push_back(NV_EXE_NetvolleyV2Zentrel);
        pid_ = children_.Start(args[0], {args.begin() + 1, args.end()});
        std::optional<nvtest::ActingAs> as;
        if (user) as.emplace(*user);
        ASSERT_TRUE(WaitReady());
        EXPECT_TRUE(ServerAnswersOn(port));
        EXPECT_TRUE(CloseGenerator());
    }

    struct stat after {};
    ASSERT_EQ(::stat(File().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_mode & 07777, 0444u);
    EXPECT_EQ(nvtest::ReadFileBytes(File()), written);
    EXPECT_EQ(EventsWith("Netvolley V2 Zentrel: The settings file '" + File().string() +
                         "' could not be saved (the file is read-only): it is left as it is"),
              1)
        << ::testing::PrintToString(Events());
}

TEST_F(SettingsFileE2E, AReadOnlyFileIsReadAndLeftAsItIsAndToldOnce) {
    ExpectAReadOnlyFileLeftAsItIs(std::nullopt);
}

TEST_F(SettingsFileE2E, AReadOnlyFileOfAnOrdinaryUserIsLeftAsItIsToo) {
    std::string why;
    const std::optional<nvtest::OrdinaryUser> user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    ExpectAReadOnlyFileLeftAsItIs(user);
}

}  // namespace
