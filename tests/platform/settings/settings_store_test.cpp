#include "platform/settings/settings_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings/settings_faults.h"
#include "tests/support/temp_env.h"

namespace {

using nv::IniDocument;
using nv::RegKey;
using nv::RegRoot;
using nv::RegType;

TEST(IniDocument, ReadsTypedValuesOfEachSection) {
    IniDocument doc = IniDocument::Parse(
        "; comment\n"
        "NVV2Path=\"/opt/nv\"\n"
        "[Settings]\r\n"
        "DebugLevel=dword:0001000f\r\n"
        "  DebugFileName = \"a \\\"b\\\"\\\\c\\x01\"\n"
        "Hand=edited text\n"
        "Bad=dword:xyz\n"
        "TooLong=dword:123456789\n"
        "no equals sign\n"
        "=nameless\n"
        "[Recent File List]\n"
        "File1=\"x\"\n");
    const nv::RegValue* level = doc.Find("settings", "DEBUGLEVEL");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->type, RegType::Dword);
    EXPECT_EQ(level->dword, 0x1000fu);
    EXPECT_EQ(level->name, "DebugLevel");
    ASSERT_NE(doc.Find("Settings", "DebugFileName"), nullptr);
    EXPECT_EQ(doc.Find("Settings", "DebugFileName")->text, std::string("a \"b\"\\c\x01"));
    // What is not a DWORD stays a string: read as "wrong type", never lost.
    for (const char* name : {"Hand", "Bad", "TooLong"}) {
        ASSERT_NE(doc.Find("Settings", name), nullptr) << name;
        EXPECT_EQ(doc.Find("Settings", name)->type, RegType::String) << name;
    }
    EXPECT_EQ(doc.Find("Settings", "Hand")->text, "edited text");
    EXPECT_EQ(doc.Find("", "NVV2Path")->text, "/opt/nv");
    EXPECT_EQ(doc.Find("Recent File List", "file1")->text, "x");
    EXPECT_EQ(doc.Find("Settings", "no equals sign"), nullptr);
}

TEST(IniDocument, SerializeRoundTripsEveryByte) {
    IniDocument doc;
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    doc.Set("Settings", nv::RegValue{"Text", RegType::String, 0, all, ""});
    doc.Set("Settings", nv::RegValue{"Max", RegType::Dword, 0xffffffffu, "", ""});
    doc.Set("", nv::RegValue{"Root", RegType::Dword, 7, "", ""});
    IniDocument again = IniDocument::Parse(doc.Serialize());
    EXPECT_EQ(again.Find("Settings", "Text")->text, all);
    EXPECT_EQ(again.Find("Settings", "Max")->dword, 0xffffffffu);
    EXPECT_EQ(again.Find("", "Root")->dword, 7u);
    EXPECT_EQ(again.Serialize(), doc.Serialize());
    EXPECT_FALSE(doc.Set("Settings", nv::RegValue{"a=b", RegType::Dword, 1, "", ""}));
    EXPECT_FALSE(doc.Set("Settings", nv::RegValue{"line\nbreak", RegType::Dword, 1, "", ""}));
}

TEST(IniDocument, NumbersWrittenByHandReadAsDwordsAndEveryHandFormIsKept) {
    struct Case {
        const char* text;
        bool dword;
        uint32_t value;
    } cases[] = {
        {"23417", true, 23417},    {"0x5B79", true, 0x5b79},  {"0X0", true, 0},
        {"4294967295", true, ~0u}, {"-1", true, ~0u},         {"-2147483648", true, 0x80000000u},
        {"4294967296", false, 0},  {"-2147483649", false, 0}, {"0x123456789", false, 0},
        {"0x", false, 0},          {"12 ms", false, 0},       {"+5", false, 0},
        {"-", false, 0},           {"1e3", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = std::string("[Settings]\nValue=") + c.text + "\nOther=dword:00000001\n";
        IniDocument doc = IniDocument::Parse(file);
        const nv::RegValue* v = doc.Find("Settings", "Value");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, c.dword ? RegType::Dword : RegType::String);
        if (c.dword) {
            EXPECT_EQ(v->dword, c.value);
        }
        EXPECT_EQ(doc.Serialize(), file);  // written back as written
        // Setting another value leaves it alone; setting the same one too.
        doc.Set("Settings", nv::RegValue{"Other", RegType::Dword, 2, "", ""});
        if (c.dword) {
            doc.Set("Settings", nv::RegValue{"value", RegType::Dword, c.value, "", ""});
        }
        EXPECT_NE(doc.Serialize().find(std::string("\nValue=") + c.text + "\n"), std::string::npos);
        // A new value takes the usual form.
        doc.Set("Settings", nv::RegValue{"Value", RegType::Dword, 0x10, "", ""});
        EXPECT_NE(doc.Serialize().find("\nValue=dword:00000010\n"), std::string::npos);
    }
}

// What a person writes beyond values stays where it was written: the byte
// order mark of an editor, comments, blank lines, lines that cannot be read,
// an unreadable header with its lines, a value written twice (the first
// holds), a section written twice (one section). A value the program sets
// lands in its section, never outside it.
TEST(IniDocument, APersonsLinesStayInTheirPlaceWhateverTheProgramSets) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string written = bom +
                                "; my settings\n"
                                "[Settings]\n"
                                "RPCPort=23417\n"
                                "  ; the port above is mine\n"
                                "no equals sign\n"
                                "RPCPORT=11020\n"
                                "UsedUnit=1\n"
                                "\n"
                                "[bad\x01header]\n"
                                "Lost=1\n"
                                "\n"
                                "[LastSession]\n"
                                "Context=\"/a.nvc\"\n"
                                "\n"
                                "[settings]\n"
                                "TCPNoDelay=1\n";
    IniDocument doc = IniDocument::Parse(written);
    EXPECT_TRUE(doc.byteOrderMark());
    EXPECT_EQ(doc.Serialize(), written);  // read and written back as written
    ASSERT_NE(doc.Find("Settings", "RPCPort"), nullptr);
    EXPECT_EQ(doc.Find("Settings", "rpcport")->dword, 23417u);  // the first holds
    ASSERT_EQ(doc.duplicates().size(), 1u);
    EXPECT_EQ(doc.duplicates()[0].line, "RPCPORT=11020");
    EXPECT_EQ(doc.duplicates()[0].section, "Settings");
    EXPECT_EQ(doc.Find("bad\x01header", "Lost"), nullptr);
    ASSERT_NE(doc.Find("Settings", "TCPNoDelay"), nullptr);  // the second part of [Settings]
    EXPECT_EQ(doc.ValuesOf("Settings").size(), 3u);

    // Set, add and remove: every other line keeps its place.
    doc.Set("Settings", nv::RegValue{"RPCPort", RegType::Dword, 11020, "", ""});
    doc.Set("Settings", nv::RegValue{"TCPNoDelay", RegType::Dword, 0, "", ""});
    doc.Set("Settings", nv::RegValue{"DebugLevel", RegType::Dword, 1, "", ""});
    doc.Remove("Settings", "UsedUnit");
    doc.Set("", nv::RegValue{"Root", RegType::Dword, 2, "", ""});
    const std::string expected = bom +
                                 "; my settings\n"
                                 "Root=dword:00000002\n"
                                 "[Settings]\n"
                                 "RPCPort=dword:00002b0c\n"
                                 "  ; the port above is mine\n"
                                 "no equals sign\n"
                                 "RPCPORT=11020\n"
                                 "DebugLevel=dword:00000001\n"
                                 "\n"
                                 "[bad\x01header]\n"
                                 "Lost=1\n"
                                 "\n"
                                 "[LastSession]\n"
                                 "Context=\"/a.nvc\"\n"
                                 "\n"
                                 "[settings]\n"
                                 "TCPNoDelay=dword:00000000\n";
    EXPECT_EQ(doc.Serialize(), expected);
    EXPECT_EQ(IniDocument::Parse(expected).Serialize(), expected);

    // A mark and a header on the first line read as the header (editors write both).
    IniDocument marked = IniDocument::Parse(bom + "[Settings]\r\nRPCPort=23417\r\n");
    ASSERT_NE(marked.Find("Settings", "RPCPort"), nullptr);
    EXPECT_EQ(marked.Find("", "RPCPort"), nullptr);
    EXPECT_EQ(marked.Serialize(), bom + "[Settings]\r\nRPCPort=23417\r\n");
    // The mark's bytes later in a file are no mark, and begin no name: the
    // line is kept, and read the same again.
    const std::string later = "\t" + bom + "x=1\n";
    EXPECT_EQ(IniDocument::Parse(later).Serialize(), later);
    EXPECT_FALSE(IniDocument::Parse(later).byteOrderMark());
}

// Text as a UTF-16 file holds it: its byte order mark, then its units.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string out;
    for (char16_t u : std::u16string(1, u'\xFEFF') + std::u16string(text)) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// A UTF-16 file (Windows editors and registry exports write one) reads as
// its text, in either byte order; it is written back as UTF-16 of its own
// byte order, byte for byte where nothing changed, and a value the program
// adds lands in its section. A text that UTF-8 cannot hold is escaped.
TEST(IniDocument, AUtf16FileIsReadAsItsTextAndWrittenBackInItsOwnForm) {
    const std::u16string text =
        u"; Einstellungen f\u00fcr Netvolley \U0001F600\r\n[Settings]\r\nRPCPort=23417\r\n"
        u"DebugFileName=\"r\u00e9sum\u00e9.log\"\r\n\r\n[LastSession]\r\nContext=\"/a.nvc\"\r\n";
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::string bytes = Utf16Bytes(text, bigEndian);
        IniDocument doc = IniDocument::Parse(bytes);
        EXPECT_EQ(doc.fault(), "");
        EXPECT_EQ(doc.encoding(), bigEndian ? nv::FileEncoding::Utf16Be : nv::FileEncoding::Utf16Le);
        ASSERT_NE(doc.Find("Settings", "RPCPort"), nullptr);
        EXPECT_EQ(doc.Find("Settings", "RPCPort")->dword, 23417u);
        ASSERT_NE(doc.Find("Settings", "DebugFileName"), nullptr);
        EXPECT_EQ(doc.Find("Settings", "DebugFileName")->text, "r\xC3\xA9sum\xC3\xA9.log");
        EXPECT_EQ(doc.Serialize(), bytes);

        ASSERT_TRUE(doc.Set("Settings", nv::RegValue{"UsedUnit", RegType::Dword, 1, "", ""}));
        ASSERT_TRUE(doc.Set("LastSession", nv::RegValue{"Context", RegType::String, 0, "/\xC3\xA5/\xE9.nvc", ""}));
        const std::u16string expected =
            u"; Einstellungen f\u00fcr Netvolley \U0001F600\r\n[Settings]\r\nRPCPort=23417\r\n"
            u"DebugFileName=\"r\u00e9sum\u00e9.log\"\r\nUsedUnit=dword:00000001\r\n\r\n[LastSession]\r\n"
            u"Context=\"/\u00e5/\\xe9.nvc\"\r\n";
        EXPECT_EQ(doc.Serialize(), Utf16Bytes(expected, bigEndian));
        IniDocument again = IniDocument::Parse(doc.Serialize());
        ASSERT_NE(again.Find("LastSession", "Context"), nullptr);
        EXPECT_EQ(again.Find("LastSession", "Context")->text, "/\xC3\xA5/\xE9.nvc");
    }
}

// Bytes that are no text of a form the programs read are not read at all
// (a UTF-8 reading of them would find no setting, and its defaults would be
// added in another encoding): no value, no change taken, the bytes given back
// as they are, through the store too, and the reason told once at start-up.
TEST(IniDocument, BytesThatAreNoTextAreNeitherReadNorWritten) {
    const std::string utf16 = Utf16Bytes(u"[Settings]\r\nRPCPort=23417\r\n", false);
    const struct {
        const char* what;
        std::string bytes;
        const char* fault;
    } cases[] = {
        {"UTF-16 without its mark", utf16.substr(2), "it holds a NUL byte at byte 1"},
        {"UTF-16 broken off", utf16.substr(0, utf16.size() - 1), "ends in half a character"},
        {"half a surrogate pair", utf16 + std::string("\x00\xD8", 2), "with half a character at byte"},
        {"a NUL character", utf16 + std::string("\x00\x00", 2), "with a NUL character at byte"},
        {"UTF-32", std::string("\xFF\xFE\x00\x00[\x00\x00\x00", 8), "it is UTF-32 text"},
        {"UTF-8 with a NUL", std::string("[Settings]\nRPCPort=1\0\n", 22), "it holds a NUL byte at byte 20"},
    };
    nvtest::PrivateHome home;
    nv::Profile profile("Korvex", "NetvolleyV2Zentrel");
    const auto file = home.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf";
    std::filesystem::create_directories(file.parent_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IniDocument doc = IniDocument::Parse(c.bytes);
        EXPECT_NE(doc.fault().find(c.fault), std::string::npos) << doc.fault();
        EXPECT_FALSE(doc.HasSection("Settings"));
        EXPECT_FALSE(doc.Set("Settings", nv::RegValue{"UsedUnit", RegType::Dword, 1, "", ""}));
        EXPECT_EQ(doc.Serialize(), c.bytes);

        nvtest::WriteFileBytes(file, c.bytes);
        EXPECT_EQ(profile.GetInt("Settings", "RPCPort", -1), -1);
        EXPECT_FALSE(profile.WriteInt("Settings", "UsedUnit", 1));
        EXPECT_EQ(nvtest::ReadFileBytes(file), c.bytes);
        const std::vector<std::string> told = nv::LayoutFaultTexts("Prog", file, doc, "Settings");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], "Prog can't read the settings file '" + file.string() + "': " + doc.fault() +
                               ". None of its settings is read and the defaults are used; the file is left as it "
                               "is (saved as UTF-8 or UTF-16 text, it is read).");
    }
}

// A section header that cannot be read (its ']' missing, text after it, or
// no name) is told with its line: its lines stay unread, and the settings
// come from the section's readable header.
TEST(IniDocument, AHeaderThatCannotBeReadIsToldWithItsLine) {
    const std::string written =
        "[Settings\nRPCPort=11020\n[Settings]\nRPCPort=23417\n  []  \nX=1\n[a[b]\nY=2\n[c] ; mine\nZ=3\n";
    IniDocument doc = IniDocument::Parse(written);
    EXPECT_EQ(doc.unreadHeaders(), (std::vector<std::string>{"[Settings", "[]", "[a[b]", "[c] ; mine"}));
    ASSERT_NE(doc.Find("Settings", "RPCPort"), nullptr);
    EXPECT_EQ(doc.Find("Settings", "RPCPort")->dword, 23417u);
    EXPECT_EQ(doc.Serialize(), written);
    const std::vector<std::string> told = nv::LayoutFaultTexts("Prog", "/f.conf", doc, "Settings");
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[0],
              "Prog can't read the line [Settings of '/f.conf' as a section header (its closing ']' is missing): "
              "it and the lines below it, up to the next header, are left as written and not read; the settings "
              "are read in [Settings] under its own header, and the default of each one not found there is used.");
    EXPECT_NE(told[1].find("the line [] of '/f.conf' as a section header (it names no section)"), std::string::npos);
    EXPECT_NE(told[2].find("the line [a[b] of '/f.conf' as a section header (it names no section)"), std::string::npos);
    EXPECT_NE(told[3].find("the line [c] ; mine of '/f.conf' as a section header (text follows its ']')"),
              std::string::npos);
}

// Every line the program does not change is written back byte for byte:
// the forms of values, blanks, empty values and each line's own end. The
// lines the program writes end as the file's first line does.
TEST(IniDocument, LinesTheProgramDoesNotChangeStayByteForByte) {
    const nv::RegValue port{"RPCPort", RegType::Dword, 11020, "", ""};
    const nv::RegValue unit{"UsedUnit", RegType::Dword, 1, "", ""};
    struct Case {
        const char* what;
        std::string written;
        std::vector<std::pair<std::string, nv::RegValue>> sets;
        std::string expected;
    } cases[] = {
        {"a short DWORD form and an empty value",
         "[Settings]\nFoo=dword:1\nDebugLevel=\nBar=DWORD:0000000A\n",
         {{"Settings", unit}},
         "[Settings]\nFoo=dword:1\nDebugLevel=\nBar=DWORD:0000000A\nUsedUnit=dword:00000001\n"},
        {"blanks around names, values and at the ends of lines",
         "[ Settings ]  \n  Foo = \"x\"  \n\t;c \n",
         {{"Settings", unit}},
         "[ Settings ]  \n  Foo = \"x\"  \n\t;c \nUsedUnit=dword:00000001\n"},
        {"CRLF ends, a value changed and values and a section added",
         "[Settings]\r\nRPCPort=1\r\nFoo=dword:1\r\n\r\n[B]\r\nx=\"\"\r\n",
         {{"Settings", port}, {"Settings", unit}, {"New", unit}},
         "[Settings]\r\nRPCPort=dword:00002b0c\r\nFoo=dword:1\r\nUsedUnit=dword:00000001\r\n\r\n[B]\r\nx="
         "\"\"\r\n"
         "\r\n[New]\r\nUsedUnit=dword:00000001\r\n"},
        {"lone CR ends",
         "[Settings]\rFoo=dword:1\r\r",
         {{"Settings", unit}},
         "[Settings]\rFoo=dword:1\rUsedUnit=dword:00000001\r\r"},
        {"mixed ends: each kept, new lines as the first",
         "; c\r\n[Settings]\nFoo=1\rBar=2\r\n",
         {{"Settings", unit}},
         "; c\r\n[Settings]\nFoo=1\rBar=2\r\nUsedUnit=dword:00000001\r\n"},
        {"a last line without its end",
         "[Settings]\r\nFoo=dword:1",
         {{"Settings", unit}},
         "[Settings]\r\nFoo=dword:1\r\nUsedUnit=dword:00000001\r\n"},
        {"a new section after a last line without its end",
         "Foo=1",
         {{"Settings", unit}},
         "Foo=1\n\n[Settings]\nUsedUnit=dword:00000001\n"},
        {"the same value set again in another form",
         "[Settings]\nRPCPort=dword:2B0C\nUsedUnit=0x1\n",
         {{"Settings", port}, {"SETTINGS", {"usedunit", RegType::Dword, 1, "", ""}}},
         "[Settings]\nRPCPort=dword:2B0C\nUsedUnit=0x1\n"},
        {"a changed value keeps its line end, blank lines before the next header stay",
         "[Settings]\r\nRPCPort=1\r\n  \r\n[B]\r\n",
         {{"Settings", port}, {"Settings", unit}},
         "[Settings]\r\nRPCPort=dword:00002b0c\r\nUsedUnit=dword:00000001\r\n  \r\n[B]\r\n"},
        {"an empty file", "", {{"Settings", unit}}, "[Settings]\nUsedUnit=dword:00000001\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniDocument doc = IniDocument::Parse(c.written);
        EXPECT_EQ(doc.Serialize(), c.written);
        for (const auto& [section, value] : c.sets) ASSERT_TRUE(doc.Set(section, value));
        EXPECT_EQ(doc.Serialize(), c.expected);
        IniDocument again = IniDocument::Parse(c.expected);
        for (const auto& [section, value] : c.sets) {
            ASSERT_NE(again.Find(section, value.name), nullptr) << value.name;
            EXPECT_EQ(again.Find(section, value.name)->dword, value.dword) << value.name;
        }
    }
    // Values read across every kind of line end.
    IniDocument ends = IniDocument::Parse("[Settings]\rA=1\r\nB=\"x\"\nC=dword:2");
    ASSERT_EQ(ends.ValuesOf("settings").size(), 3u);
    EXPECT_EQ(ends.Find("Settings", "A")->dword, 1u);
    EXPECT_EQ(ends.Find("Settings", "B")->text, "x");
    EXPECT_EQ(ends.Find("Settings", "C")->dword, 2u);
}

// A long file: every one of its lines is read, kept and found again, and a
// value added to its first section lands at that section's end.
TEST(IniDocument, ALongFileIsReadWholeAndKept) {
    std::string written = "[Settings]\r\n";
    constexpr int kLines = 100000;
    for (int i = 0; i < kLines; ++i) written += "Unknown" + std::to_string(i) + "=dword:1\r\n";
    written += "[LastSession]\r\nContext=\"/a.nvc\"\r\n";
    IniDocument doc = IniDocument::Parse(written);
    EXPECT_EQ(doc.Serialize(), written);
    EXPECT_EQ(doc.ValuesOf("Settings").size(), static_cast<std::size_t>(kLines));
    ASSERT_NE(doc.Find("settings", "UNKNOWN99999"), nullptr);
    EXPECT_TRUE(doc.duplicates().empty());
    ASSERT_TRUE(doc.Set("Settings", nv::RegValue{"UsedUnit", RegType::Dword, 1, "", ""}));
    const std::string after = doc.Serialize();
    const std::size_t added = after.find("Unknown99999=dword:1\r\nUsedUnit=dword:00000001\r\n[LastSession]");
    EXPECT_NE(added, std::string::npos);
}

// A file the person made read-only is never replaced: the change fails, the
// file keeps its bytes, and the first failure of the run is told once. A
// file that may be written keeps its permissions; a link stays a link.
TEST(SettingsStore, AReadOnlyFileIsLeftAsItIsAndTheFailureToldOnce) {
    nvtest::PrivateHome home;
    nv::Profile profile("Korvex", "NetvolleyV2Zentrel");
    const auto file = home.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf";
    std::filesystem::create_directories(file.parent_path());
    const std::string written = "[Settings]\nRPCPort=23417\n";
    nvtest::WriteFileBytes(file, written);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    std::vector<std::string> told;
    nv::SetSettingsSaveFailureReport([&](const std::string& text) { told.push_back(text); });

    EXPECT_EQ(profile.GetInt("Settings", "RPCPort", 0), 23417);  // read as written
    EXPECT_FALSE(profile.WriteInt("Settings", "UsedUnit", 1));
    EXPECT_FALSE(profile.WriteString("LastSession", "Context", "/a.nvc"));
    EXPECT_TRUE(profile.WriteInt("Settings", "RPCPort", 23417));  // no change: nothing to save
    EXPECT_EQ(nvtest::ReadFileBytes(file), written);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0],
              "The settings file '" + file.string() +
                  "' could not be saved (the file is read-only): it is left as it is, and the changes "
                  "of this run are not kept in it.");

    // Writable again, with the person's permissions and through a link.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const auto real = home.home() / "dotfiles" / "nv.conf";
    std::filesystem::create_directories(real.parent_path());
    std::filesystem::rename(file, real);
    std::filesystem::create_symlink(real, file);
    EXPECT_TRUE(profile.WriteInt("Settings", "UsedUnit", 1));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(nvtest::ReadFileBytes(real), written + "UsedUnit=dword:00000001\n");
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(told.size(), 1u);
    nv::SetSettingsSaveFailureReport(nullptr);
}

TEST(SettingsStore, ProfileWritesReadBackInAnyLetterCase) {
    nvtest::PrivateHome home;
    nv::Profile profile("Korvex", "NetvolleyV2Zentrel");
    EXPECT_EQ(profile.GetInt("Settings", "DebugLevel", -1), -1);
    ASSERT_TRUE(profile.WriteInt("Settings", "DebugLevel", 0x10001));
    ASSERT_TRUE(profile.WriteString("LastSession", "Context", "/data/ctx one.nvc"));
    EXPECT_EQ(profile.GetInt("SETTINGS", "debuglevel", -1), 0x10001);
    EXPECT_EQ(profile.GetString("lastsession", "CONTEXT", ""), "/data/ctx one.nvc");
    // Wrong type reads as the default.
    EXPECT_EQ(profile.GetInt("LastSession", "Context", 5), 5);
    EXPECT_EQ(profile.GetString("Settings", "DebugLevel", "d"), "d");
    // Rewriting in another letter case keeps the first spelling.
    ASSERT_TRUE(profile.WriteInt("Settings", "DEBUGLEVEL", -1));
    EXPECT_EQ(profile.GetInt("Settings", "DebugLevel", 0), -1);
    auto file = home.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf";
    std::string text = nvtest::ReadFileBytes(file);
    EXPECT_NE(text.find("DebugLevel=dword:ffffffff"), std::string::npos) << text;
    EXPECT_EQ(text.find("DEBUGLEVEL"), std::string::npos);
}

TEST(SettingsStore, KeysOpenOnlyWhenTheyExist) {
    nvtest::PrivateHome home;
    EXPECT_FALSE(RegKey::Open(RegRoot::CurrentUser, "SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings", true));
    ASSERT_TRUE(RegKey::Create("SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings"));
    auto key = RegKey::Open(RegRoot::CurrentUser, "software\\korvex\\NetvolleyV2Zentrel\\settings", true);
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->Values().empty());
    EXPECT_TRUE(RegKey::Open(RegRoot::CurrentUser, "SOFTWARE\\Korvex\\NetvolleyV2Zentrel", false));
    EXPECT_FALSE(RegKey::Open(RegRoot::CurrentUser, "SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Other", false));
    // Paths of another form never reach the file system.
    for (const char* bad :
         {"", "SOFTWARE", "SOFTWARE\\Korvex", "SYSTEM\\a\\b", "SOFTWARE\\..\\x", "SOFTWARE\\a\\.."})
        EXPECT_FALSE(nv::LocateKey(RegRoot::CurrentUser, bad)) << bad;
}

TEST(SettingsStore, MachineScopeIsReadOnlyAndFollowsConfigDirs) {
    nvtest::PrivateHome home;
    nvtest::TempDir first, second;
    nvtest::ScopedEnv dirs("XDG_CONFIG_DIRS", first.str() + ":" + second.str());
    std::filesystem::create_directories(second / "Korvex");
    nvtest::WriteFileBytes(second / "Korvex" / "NetvolleyV2Zentrel.conf", "AutomatonPath=\"/opt/tool\"\n");
    const char* product = "SOFTWARE\\Korvex\\NetvolleyV2Zentrel";
    EXPECT_FALSE(RegKey::Open(RegRoot::LocalMachine, product, true));
    auto key = RegKey::Open(RegRoot::LocalMachine, product, false);
    ASSERT_TRUE(key);
    ASSERT_EQ(key->Values().size(), 1u);
    EXPECT_EQ(key->Query("AUTOMATONPATH")->text, "/opt/tool");
    EXPECT_FALSE(key->SetString("x", "y"));
    EXPECT_EQ(nvtest::ReadFileBytes(second / "Korvex" / "NetvolleyV2Zentrel.conf"),
              "AutomatonPath=\"/opt/tool\"\n");
}

TEST(SettingsStore, ConcurrentWritersLoseNothing) {
    nvtest::PrivateHome home;
    nv::Profile profile("Korvex", "NetvolleyV2Zentrel");
    constexpr int kProcs = 4, kThreads = 2, kValues = 10;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < kValues; ++i)
                profile.WriteInt("Settings", "P" + std::to_string(p) + "V" + std::to_string(i), i);
            _exit(0);
        }
        children.push_back(pid);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&profile, t] {
            for (int i = 0; i < kValues; ++i)
                profile.WriteString("Settings", "T" + std::to_string(t) + "V" + std::to_string(i), "x");
        });
    for (auto& th : threads) th.join();
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto key = RegKey::Open(RegRoot::CurrentUser, "SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings", false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Values().size(), static_cast<std::size_t>((kProcs + kThreads) * kValues));
    for (int p = 0; p < kProcs; ++p)
        EXPECT_EQ(profile.GetInt("Settings", "P" + std::to_string(p) + "V9", -1), 9);
}

// Whether the file at path is still the one open on fd: every write of the
// store replaces the file, and the open descriptor keeps the old inode from
// being reused.
bool SameFile(int fd, const std::filesystem::path& path) {
    struct stat open {
    }, now{};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &now) == 0 && open.st_ino == now.st_ino &&
           open.st_dev == now.st_dev;
}

TEST(SettingsStore, SettingAValueItAlreadyHasLeavesTheFileAlone) {
    nvtest::PrivateHome home;
    nv::Profile profile("Korvex", "NetvolleyV2Zentrel");
    ASSERT_TRUE(profile.WriteInt("Settings", "UsedUnit", 2));
    ASSERT_TRUE(profile.WriteString("Recent File List", "File1", "/data/a.nvc"));
    const auto file = home.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(profile.WriteInt("Settings", "UsedUnit", 2));
        EXPECT_TRUE(profile.WriteInt("SETTINGS", "usedunit", 2));
        EXPECT_TRUE(profile.WriteString("Recent File List", "File1", "/data/a.nvc"));
        EXPECT_TRUE(RegKey::Create("SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings"));
    }
    EXPECT_TRUE(SameFile(fd, file)) << "a same-value set rewrote the file";
    ASSERT_TRUE(profile.WriteInt("Settings", "UsedUnit", 3));
    EXPECT_FALSE(SameFile(fd, file)) << "a changed value was not written";
    EXPECT_EQ(profile.GetInt("Settings", "UsedUnit", 0), 3);
    ::close(fd);
}

TEST(SettingsStore, UnwritableFolderFailsCleanly) {
    nvtest::PrivateHome home;
    nvtest::ScopedEnv cfg("XDG_CONFIG_HOME", "/proc/nonexistent-config");
    nv::Profile profile("Korvex", "NetvolleyV2Zentrel");
    EXPECT_FALSE(profile.WriteInt("Settings", "DebugLevel", 1));
    EXPECT_EQ(profile.GetInt("Settings", "DebugLevel", 3), 3);
}

// A FIFO named as the settings file holds nothing up: it reads as an
// empty file, a change is refused and told, and the FIFO stays.
TEST(SettingsStore, AFifoInPlaceOfTheFileIsNeitherWaitedOnNorReplaced) {
    nvtest::PrivateHome home;
    nv::Profile profile("Korvex", "NetvolleyV2Zentrel");
    const auto file = home.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    std::vector<std::string> told;
    nv::SetSettingsSaveFailureReport([&](const std::string& text) { told.push_back(text); });

    auto done = std::async(std::launch::async, [&] {
        const int port = profile.GetInt("Settings", "RPCPort", 23417);
        return std::make_pair(port, profile.WriteInt("Settings", "RPCPort", 1));
    });
    const bool answered = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!answered) ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));  // lets a waiting reader go
    ASSERT_TRUE(answered) << "the read waited on the FIFO";
    const auto [port, written] = done.get();
    EXPECT_EQ(port, 23417);
    EXPECT_FALSE(written);
    EXPECT_TRUE(std::filesystem::is_fifo(file));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("(it is not a regular file)"), std::string::npos) << told[0];
    nv::SetSettingsSaveFailureReport(nullptr);
}

}  // namespace
