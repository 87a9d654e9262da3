// The settings the tool reads and the two values it writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>

#include <filesystem>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/eventlog/event_log.h"
#include "platform/instance/instance_marker.h"
#include "platform/process/process_list.h"
#include "platform/settings/settings_store.h"
#include "tests/support/temp_env.h"
#include "tests/tool/execution/generator_processes.h"
#include "tests/tool/scenario/scenario_test_support.h"
#include "tool/automaton_app.h"
#include "tool/editor/list/edition_options.h"
#include "tool/scenario/scenario_file.h"

namespace {

namespace fs = std::filesystem;

class ToolSettings : public ::testing::Test {
protected:
    ToolSettings() {
        g_DebugLevel = kToolStartTraceLevel;
        g_UseLocalTime = 0;
        g_UsedUnit = 0;
        g_ContextFilesFolder = (home_.home() / "files").string();
        fs::create_directories(g_ContextFilesFolder);
    }
    ~ToolSettings() override {
        CloseDebugFile();
        g_DebugLevel = kToolStartTraceLevel;
        g_ContextFilesFolder.clear();
    }
    nv::Profile Shared() const { return nv::Profile("Korvex", "NetvolleyV2Zentrel"); }
    fs::path SettingsFile() const { return home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf"; }

    nvtest::PrivateHome home_;
    CAutomatonAppData app_;
};

TEST_F(ToolSettings, WithoutTheKeyEverythingKeepsItsDefault) {
    LoadSettings(app_);
    WriteAutomatonPath();
    EXPECT_EQ(g_DebugLevel.load(), 0x1101);
    EXPECT_EQ(app_.RpcPort.load(), 11003);
    EXPECT_EQ(g_UseLocalTime.load(), 0);
    EXPECT_FALSE(fs::exists(SettingsFile()));
}

TEST_F(ToolSettings, ValuesAreReadAndTheMissingLevelIsWrittenAsZero) {
    ASSERT_TRUE(Shared().WriteInt("Settings", "rpcport", 2345));
    ASSERT_TRUE(Shared().WriteInt("Settings", "UseLocalTime", 1));
    ASSERT_TRUE(Shared().WriteInt("Settings", "UsedUnit", 7));
    LoadSettings(app_);
    EXPECT_EQ(app_.RpcPort.load(), 2345);
    EXPECT_EQ(g_UseLocalTime.load(), 1);
    EXPECT_EQ(g_UsedUnit.load(), 1);
    EXPECT_EQ(g_DebugLevel.load(), 0);
    EXPECT_EQ(Shared().GetInt("Settings", "AutomatonDebugLevel", -1), 0);
    WriteAutomatonPath();
    EXPECT_EQ(Shared().GetString("Settings", "AutomatonPath", ""), nv::OwnExecutablePath());
}

TEST_F(ToolSettings, WrongTypesAndEmptyValues) {
    ASSERT_TRUE(Shared().WriteString("Settings", "RPCPort", "abc"));           // 0x636261: no port
    ASSERT_TRUE(Shared().WriteString("Settings", "UseLocalTime", "1"));        // '1' is not zero
    ASSERT_TRUE(Shared().WriteString("Settings", "AutomatonDebugLevel", ""));  // empty: as if missing
    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugFileName", 5));   // not a file name
    LoadSettings(app_);
    EXPECT_EQ(app_.RpcPort.load(), 11003);
    EXPECT_EQ(g_UseLocalTime.load(), 1);
    EXPECT_EQ(g_DebugLevel.load(), 0);
    EXPECT_EQ(Shared().GetInt("Settings", "AutomatonDebugLevel", -1), 0);
    EXPECT_EQ(nv::SettingDword(nv::RegValue{"x", nv::RegType::String, 0, "\x02\x01", ""}), 0x0102u);
}

// The file both programs read, with numbers a person wrote in it.
TEST_F(ToolSettings, NumbersWrittenByHandAreReadAndTheFileStaysAsWritten) {
    const std::string written =
        "[Settings]\nRPCPort=23417\nUsedUnit=0x1\nUseLocalTime=1\nAutomatonDebugLevel=0\n";
    fs::create_directories(SettingsFile().parent_path());
    nvtest::WriteFileBytes(SettingsFile(), written);
    LoadSettings(app_);
    EXPECT_EQ(app_.RpcPort.load(), 23417);
    EXPECT_EQ(g_UsedUnit.load(), 1);
    EXPECT_EQ(g_UseLocalTime.load(), 1);
    EXPECT_EQ(nvtest::ReadFileBytes(SettingsFile()), written);
}

// A long file with CRLF ends: the port after its 100,000 lines is read, and
// the two values the tool writes join the person's lines, which stay byte
// for byte, ending as the file's lines do.
TEST_F(ToolSettings, ALongFileIsReadAndKeptAsWritten) {
    std::string written = "[Settings]\r\nFoo=dword:1\r\nUsedUnit=\r\n";
    for (int i = 0; i < 100000; ++i) written += "Unknown" + std::to_string(i) + "=dword:1\r\n";
    written += "RPCPort=0x5B79\r\n";
    fs::create_directories(SettingsFile().parent_path());
    nvtest::WriteFileBytes(SettingsFile(), written);
    LoadSettings(app_);
    WriteAutomatonPath();
    EXPECT_EQ(app_.RpcPort.load(), 23417);
    EXPECT_EQ(nvtest::ReadFileBytes(SettingsFile()),
              written + "AutomatonDebugLevel=dword:00000000\r\nAutomatonPath=\"" + nv::OwnExecutablePath() +
                  "\"\r\n");
}

// The file the generator reads, as the tool reads it: the byte order mark of
// an editor, the first of two ports, nothing outside the section; a port the
// generator would not use is not used here either (both keep the default and
// meet on it). What is not read as written is told; a read-only file stays
// as it is, and that is told once.
TEST_F(ToolSettings, APersonsFileIsReadAsTheGeneratorReadsIt) {
    fs::create_directories(SettingsFile().parent_path());
    nv::RecordingEventLog log;
    nv::SetEventLogSink(&log);
    const std::string bom = "\xEF\xBB\xBF";
    nvtest::WriteFileBytes(SettingsFile(), bom +
                                               "RPCPort=1\n[Settings]\r\nRPCPort=23417\r\nrpcport=2345\r\n"
                                               "UseLocalTime=1\r\nAutomatonDebugLevel=0\r\n");
    LoadSettings(app_);
    EXPECT_EQ(app_.RpcPort.load(), 23417);
    EXPECT_EQ(g_UseLocalTime.load(), 1);
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].text.rfind("Aut_NVV2 doesn't read the setting RPCPort=1 of '", 0), 0u);
    EXPECT_EQ(log.entries()[1].text.rfind("Aut_NVV2 reads the setting rpcport once in [Settings]", 0), 0u);

    for (const char* port : {"0", "65536", "-5", "\"12\""}) {
        SCOPED_TRACE(port);
        nvtest::WriteFileBytes(SettingsFile(),
                               std::string("[Settings]\nRPCPort=") + port + "\nAutomatonDebugLevel=0\n");
        CAutomatonAppData app;
        const std::size_t before = log.entries().size();
        LoadSettings(app);
        EXPECT_EQ(app.RpcPort.load(), 11003);
        ASSERT_EQ(log.entries().size(), before + 1);
        EXPECT_NE(
            log.entries().back().text.find(std::string("the setting RPCPort=") + port + " in [Settings]"),
            std::string::npos)
            << log.entries().back().text;
    }

    const std::string readOnly = "[Settings]\nRPCPort=23417\n";
    nvtest::WriteFileBytes(SettingsFile(), readOnly);
    ASSERT_EQ(::chmod(SettingsFile().c_str(), 0444), 0);
    const std::size_t before = log.entries().size();
    LoadSettings(app_);  // AutomatonDebugLevel is missing: written as 0, which fails
    WriteAutomatonPath();
    EXPECT_EQ(app_.RpcPort.load(), 23417);
    EXPECT_EQ(nvtest::ReadFileBytes(SettingsFile()), readOnly);
    ASSERT_EQ(log.entries().size(), before + 1);
    EXPECT_EQ(log.entries().back().text.rfind("Aut_NVV2: The settings file '" + SettingsFile().string() +
                                                  "' could not be saved (the file is read-only)",
                                              0),
              0u)
        << log.entries().back().text;
    nv::SetEventLogSink(nullptr);
    nv::SetSettingsSaveFailureReport(nullptr);
}

// A file the tool cannot read says why once, even where no [Settings] can
// be read at all, and is left byte for byte; a UTF-16 file is read.
TEST_F(ToolSettings, WhatCannotBeReadIsToldOnceAndAUtf16FileIsRead) {
    fs::create_directories(SettingsFile().parent_path());
    nv::RecordingEventLog log;
    nv::SetEventLogSink(&log);
    const struct {
        const char* what;
        std::string written;
        const char* told;  // "" when nothing is told
        int port;
    } cases[] = {
        {"no ']'", "[Settings\nRPCPort=23417\n", "Aut_NVV2 can't read the line [Settings of '", 11003},
        {"UTF-16 without its mark", std::string("[\0S\0]\0", 6), "Aut_NVV2 can't read the settings file '", 11003},
        {"UTF-16 with its mark", std::string("\xFF\xFE[\0S\0e\0t\0t\0i\0n\0g\0s\0]\0\n\0R\0P\0C\0P\0o\0r\0t\0=\0""2\0\n\0", 44),
         "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nvtest::WriteFileBytes(SettingsFile(), c.written);
        CAutomatonAppData app;
        const std::size_t before = log.entries().size();
        LoadSettings(app);
        WriteAutomatonPath();
        EXPECT_EQ(app.RpcPort.load(), c.port);
        ASSERT_EQ(log.entries().size(), before + (c.told[0] ? 1 : 0));
        if (c.told[0]) {
            EXPECT_EQ(log.entries().back().text.rfind(c.told + SettingsFile().string() + "'", 0), 0u)
                << log.entries().back().text;
            EXPECT_EQ(nvtest::ReadFileBytes(SettingsFile()), c.written);
        } else {
            const nv::IniDocument doc = nv::ReadSettingsFile(SettingsFile());
            EXPECT_EQ(doc.encoding(), nv::FileEncoding::Utf16Le);
            ASSERT_NE(doc.Find("Settings", "AutomatonPath"), nullptr);
        }
    }
    nv::SetEventLogSink(nullptr);
    nv::SetSettingsSaveFailureReport(nullptr);
}

TEST_F(ToolSettings, TheDebugFileLiesInTheContextFilesFolder) {
    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", 0x10001));
    ASSERT_TRUE(Shared().WriteString("Settings", "AutomatonDebugFileName", "tool.log"));
    LoadSettings(app_);
    EXPECT_EQ(g_DebugLevel.load(), 0x10001);
    WriteTrace(TRACE_ERROR, "a line of the tool");
    CloseDebugFile();
    const std::string text = nvtest::ReadFileBytes(fs::path(g_ContextFilesFolder) / "tool.log");
    EXPECT_EQ(text.rfind("--- Starting session ", 0), 0u) << text;
    EXPECT_NE(text.find("a line of the tool\r\n"), std::string::npos) << text;
}

// A trace file asked for that cannot be opened (its folder is missing) is
// told once in the event log, naming the file, the reason and the setting.
TEST_F(ToolSettings, ADebugFileThatCannotBeOpenedIsToldOnce) {
    nv::RecordingEventLog log;
    nv::SetEventLogSink(&log);
    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", 0x10001));
    ASSERT_TRUE(Shared().WriteString("Settings", "AutomatonDebugFileName", "missing/tool.log"));
    LoadSettings(app_);
    nv::SetEventLogSink(nullptr);
    const std::string file = (fs::path(g_ContextFilesFolder) / "missing" / "tool.log").string();
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, "Aut_NVV2 can't open its trace file (AutomatonDebugFileName) '" + file +
                                         "' (No such file or directory): no trace is written in this run.");
    EXPECT_FALSE(fs::exists(file));
}

// The time reference chosen in its dialog is what the next start reads.
TEST_F(ToolSettings, TheTimeReferenceChosenIsReadAtTheNextStart) {
    static int argc = 1;
    static char name[] = "tool_settings_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    // The generator made the shared key; without it the choice holds for one run only.
    ASSERT_TRUE(nv::RegKey::Create("SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings"));
    for (bool local : {true, false}) {
        CEditionOptions dialog(!local, [](bool l) { g_UseLocalTime = l ? 1 : 0; }, {});
        (local ? dialog.m_Local : dialog.m_Utc)->setChecked(true);
        dialog.OnOK();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(Shared().GetInt("Settings", "UseLocalTime", -1), local ? 1 : 0);
        g_UseLocalTime = local ? 0 : 1;
        CAutomatonAppData next;
        LoadSettings(next);
        EXPECT_EQ(g_UseLocalTime.load(), local ? 1 : 0);
    }
}

// What the dialog stores is what a new tool process works with: the results
// that a run of it saves carry the time reference in their header.
TEST_F(ToolSettings, ANewToolProcessWorksWithTheStoredTimeReference) {
    static int argc = 1;
    static char name[] = "tool_settings_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    nvtest::ScopedEnv boxes("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string());
    nvtest::ScopedEnv events("NV_EVENTLOG_FILE", (home_.home() / "events.log").string());
    nvtest::ScopedEnv qpa("QT_QPA_PLATFORM", "offscreen");
    nvtest::WriteGeneratorSettings();
    for (bool local : {true, false}) {
        CEditionOptions dialog(!local, [](bool l) { g_UseLocalTime = l ? 1 : 0; }, {});
        (local ? dialog.m_Local : dialog.m_Utc)->setChecked(true);
        dialog.OnOK();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);

        // A scenario of one short wait per part whose results are saved.
        const fs::path results = home_.home() / (local ? "local results.txt" : "utc results.txt");
        ScenarioModel model;
        for (int32_t code : {S_WAIT, R_WAIT}) {
            ScenarioCommand wait = edtest::Line(code);
            wait.Message.Parameters.Wait.Mode = WAIT_DURATION;
            (code == S_WAIT ? model.Sender : model.Receiver)
                .Lines.push_back(std::make_unique<ScenarioCommand>(wait));
        }
        model.Sender.Results.AutoSave = 1;
        model.Sender.Results.AutoSaveOneFile = 1;
        model.Sender.Results.AutoSavePeriod = 1;
        model.Sender.Results.ResultsFile = results.string();
        model.Receiver.Results = model.Sender.Results;
        const fs::path scenario = home_.home() / "time reference.scn";
        ASSERT_TRUE(WriteScenarioFile(scenario, model));

        const pid_t tool = fork();
        if (tool == 0) {
            if (chdir(home_.home().c_str()) != 0) _exit(126);
            std::string exe = NV_EXE_Aut_NVV2;
            std::string arg = "-START:\"" + scenario.string() + "\"";
            char* args[] = {exe.data(), arg.data(), nullptr};
            execv(exe.c_str(), args);
            _exit(127);
        }
        ASSERT_GT(tool, 0);
        std::string bytes;
        nvtest::WaitUntil(
            [&] {
                bytes = nvtest::ReadFileBytes(results);
                return bytes.find("-- The scenario for the Receiver Part is stopped") != std::string::npos;
            },
            std::chrono::seconds(120));
        const std::string header = std::string("-- Sender Part Execution Results\r\n\r\n") +
                                   (local ? "Local" : "UTC") + " Date\\Time\tResults\r\n";
        EXPECT_EQ(bytes.rfind(header, 0), 0u) << bytes;
        EXPECT_TRUE(nv::SendInstanceMessage(nv::ProcessMarkerName("Aut_NVV2", static_cast<uint32_t>(tool)),
                                            nv::InstanceMessage::Close));
        const bool ended = nvtest::WaitUntil([tool] { return waitpid(tool, nullptr, WNOHANG) == tool; },
                                             std::chrono::seconds(60));
        if (!ended) {
            kill(tool, SIGKILL);
            waitpid(tool, nullptr, 0);
        }
        EXPECT_TRUE(ended);
    }
    nvtest::EndGenerators();
}

}  // namespace
