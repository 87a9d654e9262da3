// The settings the tool reads and the two values it writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>

#include <filesystem>

#include "platform/process/process_list.h"
#include "platform/settings/settings_store.h"
#include "tests/support/temp_env.h"
#include "tool/automaton_app.h"
#include "tool/editor/edition_options.h"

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
    EXPECT_EQ(app_.RpcPort.load(), 1003);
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
    EXPECT_EQ(app_.RpcPort.load(), 1003);
    EXPECT_EQ(g_UseLocalTime.load(), 1);
    EXPECT_EQ(g_DebugLevel.load(), 0);
    EXPECT_EQ(Shared().GetInt("Settings", "AutomatonDebugLevel", -1), 0);
    EXPECT_EQ(nv::SettingDword(nv::RegValue{"x", nv::RegType::String, 0, "\x02\x01"}), 0x0102u);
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

}  // namespace
