/*
 * Gives the law editor tests a fixture and helpers that drive the editor on g_Context's live law
 * tables. SetUp resets the context to its defaults, installs a recording message sink and a Help
 * shower that only notes topics, and TearDown removes both and lets posted events run. Open builds
 * the descriptions of every named entry first, then copies the chosen live table into the editor's
 * working laws and opens it without waiting. Find, Click, ClickRow and Type then drive the open
 * editor through QTest, so clicks and keys reach it as the user's would.
 */
#pragma once
// The law editor opened on the live tables of g_Context, as its callers do,
// with the message boxes recorded and the Help topics noted.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "generator/config/context_defaults.h"
#include "generator/format/value_text.h"
#include "generator/controls/app_state.h"
#include "generator/controls/skin_button.h"
#include "generator/parameters/law_editor.h"
#include "generator/parameters/law_list.h"
#include "generator/resources/resource_ids.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/message_sink.h"
#include "tests/support/screenshot.h"

namespace lawtest {

// Maps a table kind to its live array in g_Context; a kind that is neither start time nor delay
// gets the volume table.
inline LawEntry* Live(int tableKind) {
    switch (tableKind) {
        case LAW_TABLE_START_TIME:
            return g_Context.StartTimeLaws;
        case LAW_TABLE_DELAY:
            return g_Context.DelayLaws;
        default:
            return g_Context.VolumeLaws;
    }
}

// Starts from a value-initialised generator, so every field but Type, A and B is zero.
inline LawGenerator Law(uint32_t type, double a, double b) {
    LawGenerator g{};
    g.Type = type;
    g.A = a;
    g.B = b;
    return g;
}

inline std::string Name(const LawEntry& e) { return std::string(nv::FieldText(e.Name)); }

// Writes a picture of the widget into <build>/screenshots/<name>.png.
inline void Screenshot(QWidget* w, const QString& name) { EXPECT_TRUE(nvtest::SaveScreenshot(*w, name.toStdString())); }

// Lets posted events (deferred deletes, label edits) run.
inline void Settle() {
    // Five rounds, so events posted while handling earlier ones also get a chance to run.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

class LawEditorTest : public ::testing::Test {
protected:
    // Defaults are refilled before each test, so changes a test makes to g_Context never reach the
    // next one.
    void SetUp() override {
        nv::FillContextDefaults(g_Context);
        nv::controls::SetStartupFinished(true);
        nv::SetMessageSink(&sink_);
        nv::controls::SetStartupFinished(true);
        // The shower only records the topic and returns 0, so a test can compare topics_ with the
        // Help buttons it clicked.
        nv::controls::SetHelpPageShower([this](const char* topic) {
            topics_.push_back(topic);
            return 0;
        });
    }
    void TearDown() override {
        // Unhooks the sink and the shower before the fixture's members go away, so no later
        // message or Help request reaches them.
        nv::SetMessageSink(nullptr);
        nv::controls::SetHelpPageShower({});
        Settle();
    }

    // Opens an editor as the parameter dialogs do (without waiting for it),
    // after the test's changes of the live tables have their descriptions.
    std::unique_ptr<CSaisieLoiSecondEd> Open(int tableKind, int selected, bool fromUnitary = false) {
        // Passes each t, 0 to 2, both to Live and as the table kind to BuildLawDescription;
        // entries with an empty name are skipped.
        for (int t = 0; t < 3; ++t)
            for (int i = 0; i < nv::kLawCount; ++i)
                if (Live(t)[i].Name[0] != '\0') nv::BuildLawDescription(Live(t)[i], t, nv::CurrentUsedUnit());
        auto ed = std::make_unique<CSaisieLoiSecondEd>();
        ed->m_nSelectedLaw = selected;
        ed->m_nTableKind = tableKind;
        ed->m_bFromUnitary = fromUnitary ? 1 : 0;
        // Copies exactly as many bytes as the working array holds, so the live table must be at
        // least that large.
        std::memcpy(ed->m_WorkingLaws, Live(tableKind), sizeof ed->m_WorkingLaws);
        ed->open();
        Settle();
        return ed;
    }

    template <class T = QWidget>
    static T* Find(QWidget* root, const char* name) {
        // A missing child is recorded as a non-fatal failure naming it, and null is still
        // returned.
        T* w = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // QTest clicks at the widget's centre when no position is given.
    static void Click(QWidget* root, const char* name) { QTest::mouseClick(Find(root, name), Qt::LeftButton); }

    static QPoint RowCenter(gxListCtrl* list, int row) {
        // The rectangle is in viewport coordinates, which is what ClickRow clicks in.
        return list->visualItemRect(list->topLevelItem(row)).center();
    }
    static void ClickRow(gxListCtrl* list, int row) {
        // Scrolls first, so the row's rectangle lies inside the viewport before the click is aimed
        // at its centre.
        list->scrollToItem(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCenter(list, row));
    }
    // Replaces an edit's text by typing.
    static void Type(QLineEdit* edit, const QString& text) {
        // Selecting everything and pressing Backspace empties the edit, and keyClicks then types
        // one character at a time, so the edit reacts to each key as it does to typing.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    std::vector<QString> Texts() const {
        std::vector<QString> t;
        for (const auto& r : sink_.shown()) t.push_back(r.text);
        return t;
    }

    nv::RecordingMessageSink sink_;
    std::vector<std::string> topics_;
};

}  // namespace lawtest
