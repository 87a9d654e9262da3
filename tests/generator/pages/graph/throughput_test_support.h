/*
 * Gives each test a fresh CThroughput built from default context values, with the global unit at 0
 * and the runtime statistics reset. The page is shown and made the active window before the test
 * runs. Find, Field, Button and Text look controls up by object name, and Click and Enter drive
 * them with real mouse and key events. TearDown destroys the page before restoring the beep and
 * the unit.
 */
#pragma once
// A throughput graph page on the default context, shown offscreen, and the
// ways a user reaches its controls.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "generator/config/context_defaults.h"
#include "generator/config/context_record.h"
#include "generator/controls/my_edit.h"
#include "generator/pages/graph/throughput.h"
#include "generator/settings/app_data.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/runtime_statistics.h"

namespace graphtest {

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        g_GeneratorUsedUnit.store(0);
        nv::FillContextDefaults(g_Context);
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        // An empty beep callback keeps rejected input silent; TearDown clears it again once the
        // page is gone.
        CMyEdit::SetBeep([] {});
        page = std::make_unique<CThroughput>();
        page->RefreshFromContext();
        page->show();
        QApplication::setActiveWindow(page.get());
        // Key clicks only reach a focused field in the active window, so the test stops here if
        // activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }
    void TearDown() override {
        page.reset();
        CMyEdit::SetBeep({});
        g_GeneratorUsedUnit.store(0);
    }

    template <class W>
    W* Find(const QString& name) const {
        W* w = page->findChild<W*>(name);
        // A missing control records a failure that names it.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    CMyEdit* Field(const char* name) const { return Find<CMyEdit>(name); }
    QAbstractButton* Button(const QString& name) const { return Find<QAbstractButton>(name); }
    std::string Text(const char* label) const { return Find<QLabel>(label)->text().toStdString(); }

    void Click(const QString& name) const {
        QAbstractButton* b = Button(name);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    // Types a value into a field (replacing its text) and presses Enter.
    void Enter(const char* field, const QString& text) const {
        CMyEdit* f = Field(field);
        f->setFocus();
        // Select all followed by Backspace empties the field, so the typed text replaces the old
        // value instead of being inserted into it.
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Backspace);
        QTest::keyClicks(f, text);
        QTest::keyClick(f, Qt::Key_Return);
    }

    std::unique_ptr<CThroughput> page;
};

}  // namespace graphtest
