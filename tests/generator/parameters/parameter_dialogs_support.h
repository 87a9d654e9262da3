/*
 * Gives the parameter dialog tests a fixture that opens the unitary and automatic dialogs on rows
 * of g_Context. SetUp resets the context, records message boxes, silences the edits' beep, records
 * Help topics and sets the used unit to 0. TearDown also clears the law editor runner and the file
 * chooser that some tests install. SetRow fills a row that passes every OK check, so each test
 * changes only what it is about. The helpers F, B, OkOn, Texts and S reach the open dialog's
 * fields, buttons and OK state, and the texts of the message boxes shown.
 */
#pragma once
// The traffic parameter dialogs opened on rows of g_Context as the pages open
// them, with message boxes recorded and help topics noted.
#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "generator/config/context_defaults.h"
#include "generator/controls/app_state.h"
#include "generator/controls/my_edit.h"
#include "generator/parameters/dialog_hooks.h"
#include "generator/parameters/parameter_automatic.h"
#include "generator/parameters/parameter_unitary.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/settings/settings_values.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/message_sink.h"
#include "tests/support/screenshot.h"

namespace paramtest {

// Five rounds of processEvents, so events posted while handling earlier ones also run.
inline void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A packets generator row that every rule accepts.
inline void SetRow(CnxParameters& r, int32_t protocol, bool ipv6 = false) {
    // Packets generator, fixed fill, fixed size and fixed delay, with mean throughput and packet
    // rate both off.
    r.Protocol = protocol;
    r.IsIPv6 = ipv6 ? 1 : 0;
    GeneratorParameters& g = r.Generator;
    g.GeneratorType = GENERATOR_PACKETS;
    g.VolumeLawIndex = 0;
    g.PacketsNumber = 10;
    g.FillMode = 0;
    g.FillFixed = 0x41;
    g.SizeMode = 0;
    g.SizeFixed = 1000;
    g.DelayMode = 0;
    g.DelayFixed = 1;
    g.DelayLawIndex = 0;
    g.RttOption = 0;
    g.Dscp = 0;
    g.Ttl = 0x80;
    g.LoopCount = 1;
    g.LoopIdleSeconds = 0;
    g.UseMeanThroughput = 0;
    g.MeanThroughputKbps = 100;
    g.UsePacketRate = 0;
    g.PacketsPerSecond = 10;
}

// Leaves a field as the focus moving away would.
inline void Leave(QWidget* w) {
    // The event is sent straight to the widget without moving the real focus, so the field's
    // focus-out handling runs before this returns.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

// The control has to be a QGroupBox, because the cast is not checked.
inline QString Title(QWidget* w) { return static_cast<QGroupBox*>(w)->title(); }

class ParameterDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        nv::FillContextDefaults(g_Context);
        nv::SetMessageSink(&sink_);
        // An empty beep keeps refused input silent during tests. TearDown restores the default by
        // passing an empty function.
        CMyEdit::SetBeep([] {});
        nv::controls::SetHelpPageShower([this](const char* topic) {
            topics_.push_back(topic);
            return 0;
        });
        // Sets the used unit to 0 so that the law descriptions built during a test use the same
        // unit each time.
        g_GeneratorUsedUnit.store(0);
    }
    void TearDown() override {
        nv::SetMessageSink(nullptr);
        nv::controls::SetHelpPageShower({});
        // Tests install these hooks themselves. Clearing them here keeps one test's runner or
        // chooser from reaching the next test.
        nv::params::SetLawEditorRunner({});
        nv::params::SetFileChooser({});
        CMyEdit::SetBeep({});
        Settle();
    }

    std::unique_ptr<CParameterUnitary> OpenUnitary(int row, bool sender = true) {
        // Opens the dialog for one row without waiting; sender chooses the sender table over the
        // receiver table.
        auto dlg = std::make_unique<CParameterUnitary>(row, sender);
        dlg->open();
        Settle();
        return dlg;
    }
    CMyEdit* F(CParameterUnitary& d, int id) { return d.Field(id); }
    QAbstractButton* B(CParameterUnitary& d, int id) { return qobject_cast<QAbstractButton*>(d.Control(id)); }
    bool OkOn(CParameterUnitary& d) { return B(d, IDOK)->isEnabled(); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& m : sink_.shown()) out.push_back(m.text.toStdString());
        return out;
    }
    static std::string S(int id, const char* arg = nullptr) {
        std::string t = LoadStringText(id);
        // Replaces only the first "%s", and only when an argument is given. With an argument, the
        // string has to contain "%s".
        if (arg) t.replace(t.find("%s"), 2, arg);
        return t;
    }

    nv::RecordingMessageSink sink_;
    std::vector<std::string> topics_;
};

}  // namespace paramtest
