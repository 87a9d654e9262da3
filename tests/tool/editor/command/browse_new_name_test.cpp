// The Browse buttons of the command pages open the real file dialog: a name
// typed there that no file has yet (the file the command is to create, or
// one that comes later) is taken into the page's field, with no box.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/ui/message_sink.h"
#include "tests/support/file_dialog_answer.h"
#include "tests/support/temp_env.h"
#include "tests/tool/editor/command/page_host.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/com_pages.h"
#include "tool/editor/tool_hooks.h"

using edtest::PageHost;

namespace {

constexpr int kLoadContext = 2, kRegStats = 3, kSetCnx = 7, kLaunch = 15;

struct Case {
    const char* page;
    uint8_t part;
    int position;
    const char* typed;  // a name in the test's folder that does not exist
    // Readies the page and gives its Browse button and the field it fills.
    std::function<std::pair<QPushButton*, QLineEdit*>(PageHost&)> open;
};

std::pair<QPushButton*, QLineEdit*> RegStats(PageHost& h) {
    auto* p = h.page<CComRegStats>();
    p->m_FileName->setText(QStringLiteral("nvstats.txt"));
    return {p->m_Browse, p->m_FileName};
}

const Case kCases[] = {
    {"REGISTER STATISTICS, sender", kSenderPart, kRegStats, "nvstats.txt", RegStats},
    {"REGISTER STATISTICS, receiver", kReceiverPart, kRegStats, "receiver stats.txt", RegStats},
    {"SET CONNECTION(S) data file", kReceiverPart, kSetCnx, "received.txt",
     [](PageHost& h) {
         auto* p = h.page<CComSetCnx>();
         p->m_WorkingMode->setCurrentText(QStringLiteral("Absorber File"));
         return std::pair<QPushButton*, QLineEdit*>{p->m_Browse, p->m_FileName};
     }},
    {"LAUNCH APPLICATION", kSenderPart, kLaunch, "tool-to-come",
     [](PageHost& h) {
         auto* p = h.page<CComIPExtra>();
         return std::pair<QPushButton*, QLineEdit*>{p->m_Browse, p->m_CommandLine};
     }},
    {"LOAD CONTEXT", kSenderPart, kLoadContext, "later.Ctx",
     [](PageHost& h) {
         auto* p = h.page<CComLoadContext>();
         QTest::mouseClick(p->m_ContextFile, Qt::LeftButton);
         return std::pair<QPushButton*, QLineEdit*>{p->m_Browse, p->m_Path};
     }},
};

TEST(BrowseOnCommandPages, ANewNameTypedInTheFileDialogIsTaken) {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    CAutomatonAppData app;
    nvtest::TempDir folder;
    const std::string contexts = g_ContextFilesFolder, programs = g_PublicDataFolder;
    g_ContextFilesFolder = folder.str();
    g_PublicDataFolder = folder.str();
    nv::RecordingMessageSink refusals;
    nv::SetMessageSink(&refusals);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.page);
        PageHost h(c.part, c.position);
        const auto [browse, field] = c.open(h);
        ASSERT_TRUE(browse && field);
        const QString typed = QString::fromStdString((folder.path() / c.typed).string());
        ASSERT_FALSE(std::filesystem::exists(typed.toStdString()));
        nvtest::FileDialogAnswer answer(typed);
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_TRUE(answer.Seen());
        EXPECT_TRUE(answer.Boxes().isEmpty()) << answer.Boxes().join(' ').toStdString();
        EXPECT_EQ(field->text().toStdString(), typed.toStdString());
    }
    EXPECT_TRUE(refusals.shown().empty());
    nv::SetMessageSink(nullptr);
    g_ContextFilesFolder = contexts;
    g_PublicDataFolder = programs;
}

}  // namespace
