#pragma once
// Shared pieces of the sender parameters page tests: a fresh context, a
// fixed interface list, the recorded message boxes, and a window that holds
// the page and a main Start button (IDC_START_ALL).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "generator/config/context_defaults.h"
#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/my_edit.h"
#include "generator/engine/interfaces.h"
#include "generator/pages/checks/readiness.h"
#include "generator/pages/connection/readiness_pages.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

namespace sptest {

inline void Spin(int turns = 10) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

inline in_addr V4(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a;
}

inline nv::LocalIpv6Address V6(const char* text, uint32_t scope = 0) {
    nv::LocalIpv6Address a;
    inet_pton(AF_INET6, text, &a.address);
    a.scopeId = scope;
    return a;
}

// One dual-stack interface and one IPv4-only interface with two addresses.
inline std::vector<nv::LocalInterface> FixedInterfaces() {
    nv::LocalInterface dual;
    dual.name = "eth0";
    dual.index = 2;
    dual.up = true;
    dual.ipv4 = {V4("10.0.0.5")};
    dual.ipv6 = {V6("fe80::5", 2)};
    nv::LocalInterface v4;
    v4.name = "eth1";
    v4.index = 3;
    v4.up = true;
    v4.ipv4 = {V4("192.168.1.20"), V4("192.168.1.21")};
    return {dual, v4};
}

inline void UseFixedInterfaces() {
    nv::SetInterfaceLister([](std::vector<nv::LocalInterface>* out, int*) {
        *out = FixedInterfaces();
        return true;
    });
}

inline std::string Field(const char* field, std::size_t n) { return std::string(nv::FieldText(field, n)); }

template <std::size_t N>
std::string Field(const char (&field)[N]) {
    return std::string(nv::FieldText(field));
}

// The edits of one row that the save tests make through the page's widgets:
// port 5001, UDP, `file` chosen through Browse, the automatic mode and the
// row Off. The destination is typed by the caller.
inline void EditRowThroughTheWidgets(CSenderParameters* page, int r, const std::string& file) {
    page->Port(r)->setFocus();
    page->Port(r)->selectAll();
    QTest::keyClicks(page->Port(r), "5001");
    page->Protocol(r)->setFocus();
    QTest::keyClick(page->Protocol(r), Qt::Key_Down);  // UDP
    CSenderParameters::s_AskFileName = [file](QWidget*, const QString&, const QString&) {
        return QString::fromStdString(file);
    };
    QTest::mouseClick(page->Browse(r), Qt::LeftButton);
    CSenderParameters::s_AskFileName = {};
    QTest::mouseClick(page->AutomaticRadio(), Qt::LeftButton);
    page->OnOff(r)->setFocus();
    QTest::keyClick(page->OnOff(r), Qt::Key_Down);  // Off
}

// A saved context file holds row r as EditRowThroughTheWidgets left it (with
// the destination 127.0.0.1) at its place, and row #01 as it was loaded.
inline void ExpectEditedRowSaved(const std::string& saved, int r, const std::string& file) {
    ASSERT_EQ(saved.size(), sizeof(ContextRecord));
    const char* base = saved.data() + 660 + 1568 * r;
    auto i32 = [](const char* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    EXPECT_STREQ(base + 0, "127.0.0.1");
    EXPECT_EQ(i32(base + 600), 5001);
    EXPECT_EQ(i32(base + 604), nv::kProtocolUdp);
    EXPECT_EQ(std::string(base + 608), file);
    EXPECT_EQ(i32(base + 868), 1);
    EXPECT_EQ(saved[34408], 0);
    EXPECT_STREQ(saved.data() + 660, "10.1.1.1");
}

// A fresh record, no runs, recorded boxes, the fixed interfaces.
class ContextFixture : public ::testing::Test {
protected:
    void SetUp() override {
        nv::FillContextDefaults(g_Context);
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        for (auto& s : g_SenderInterfaces) s = InterfaceSelection{};
        nv::SetMessageSink(&boxes_);
        nv::controls::SetAutoCompleteEnabled(true);
        SetReadinessPages(&readiness_);
        UseFixedInterfaces();
    }
    void TearDown() override {
        SetReadinessPages(nullptr);
        nv::SetMessageSink(nullptr);
        nv::SetInterfaceLister({});
    }

    nv::RecordingMessageSink boxes_;
    PagesReadiness readiness_;
};

// The page inside a window that also holds the main Start button.
class PageFixture : public ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        page_ = new CSenderParameters(window_.get());
        page_->setMinimumSize(page_->size());
        layout->addWidget(page_);
        start_ = new QPushButton("Start Sender and\nReceiver", window_.get());
        start_->setObjectName("IDC_START_ALL");
        layout->addWidget(start_);
        page_->SetReadiness(&readiness_);
        nv::controls::SetMainWindow(window_.get());
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get(), 5000));
        page_->LoadFromContext();
        Spin();
    }
    void TearDown() override {
        nv::controls::SetMainWindow(nullptr);
        window_.reset();
        CSenderParameters::s_AskFileName = {};
        CSenderParameters::s_RunConfigCnx = {};
        ContextFixture::TearDown();
    }

    CnxParameters& Row(int r) { return g_Context.SenderCnx[r]; }
    std::string Description(int r) { return page_->RowDescription(r); }

    // Types into row r's destination and leaves it with Tab.
    void TypeDestination(int r, const QString& text) {
        CACEdit* edit = page_->Destination(r);
        Activate();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        if (!text.isEmpty()) QTest::keyClicks(edit, text);
        // The suggestion list is a window of its own and may take the activation.
        edit->m_SuggestionList.hide();
        Activate();
        QTest::keyClick(edit, Qt::Key_Tab);
        Spin();
    }

    void Activate() {
        if (window_->isActiveWindow()) return;
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get(), 5000));
    }

    std::unique_ptr<QWidget> window_;
    CSenderParameters* page_ = nullptr;
    QPushButton* start_ = nullptr;
};

}  // namespace sptest
