// A comma typed or pasted into every whole-number field of the generator's
// windows under a German locale, where the comma is the decimal separator:
// the rows' ports on the sender and receiver pages, the graph page, the
// traffic generator parameters of a sender row and of a receiver row in the
// Generator mode (in each of their modes), the automatic mode's, a row's
// connection settings, the general parameters, the export settings and File
// Downloading. Each refuses it visibly (red, the reason under the field, OK
// grey) until the user puts the value right: "1,5" is never taken as 15.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QTest>
#include <memory>

#include "generator/controls/ac_edit.h"
#include "generator/controls/stat_list_rows.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/download/file_transfer_dlg.h"
#include "generator/engine/interfaces.h"
#include "generator/pages/connection/config_cnx.h"
#include "generator/pages/export/export_sender_stats.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/parameters/parameter_automatic.h"
#include "generator/parameters/parameter_unitary.h"
#include "generator/shell/dialogs/config_display.h"
#include "generator/shell/dialogs/config_tcpip.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/comma_walk.h"
#include "tests/support/german_locale.h"

namespace {

const nvtest::GermanLocaleAndBerlin kGerman;

using namespace shelltest;

class CommaFields : public MainDlgTest {
protected:
    void SetUp() override {
        ASSERT_EQ(kGerman.Error(), "");
        PrepareWorld();
        for (int i = 0; i < 2; ++i) {
            g_Context.SenderCnx[i].Port = 2009;
            g_Context.SenderCnx[i].Protocol = nv::kProtocolUdp;
            g_Context.ReceiverCnx[i].Port = 2009;
            g_Context.ReceiverCnx[i].WorkingMode = nv::kModeGenerator;
        }
        ShowDialog();
        CMyEdit::SetBeep([this] { ++walk_.beeps; });
    }
    void TearDown() override {
        CMyEdit::SetBeep({});
        CloseDialog();
    }
    // A dialog of the program shown over the main dialog, walked whole.
    template <class D>
    void WalkDialog(std::unique_ptr<D> d, const std::string& name) {
        d->show();
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.get())) << name;
        walk_.Walk(d.get(), name);
        static_cast<QDialog*>(d.get())->reject();
    }

    nvtest::CommaWalk walk_;
};

TEST_F(CommaFields, EveryWholeNumberFieldOfTheGeneratorRefusesACommaVisibly) {
    // The rows' ports: the row is not startable while the port is refused.
    auto* sender = qobject_cast<CSenderParameters*>(dlg_->Page(PageSlot::SenderParameters));
    ASSERT_NE(sender, nullptr);
    walk_.whileRefused = [&](CMyEdit* f) {
        if (f == sender->Port(0)) {
            EXPECT_EQ(g_Context.SenderCnx[0].PortInvalid, 1);
        }
    };
    walk_.Field(sender->Port(0));
    // An address copied with blanks and a line break around it.
    {
        CACEdit* address = sender->Destination(0);
        address->setFocus();
        QTest::keyClick(address, Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(QStringLiteral(" ::1 \n"));
        QTest::keyClick(address, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(address->text().toStdString(), "::1");
        address->setText(QStringLiteral("127.0.0.1"));
    }
    EXPECT_EQ(g_Context.SenderCnx[0].PortInvalid, 0) << "valid again once put right";
    auto* receiver = qobject_cast<CReceiver*>(dlg_->Page(PageSlot::Receiver));
    ASSERT_NE(receiver, nullptr);
    dlg_->tabControl()->setCurrentIndex(2);
    Spin();
    walk_.whileRefused = [&](CMyEdit* f) {
        if (f == receiver->Port(0)) {
            EXPECT_EQ(g_Context.ReceiverCnx[0].PortInvalid, 1);
        }
    };
    walk_.Field(receiver->Port(0));
    walk_.whileRefused = {};
    dlg_->tabControl()->setCurrentIndex(3);
    Spin();
    walk_.Walk(dlg_->Page(PageSlot::Throughput), "graph");
    dlg_->tabControl()->setCurrentIndex(0);
    Spin();

    walk_.photograph = [](QWidget* w) { SaveShot(w, "CParameterUnitary-comma-refused"); };
    WalkDialog(std::make_unique<CParameterUnitary>(0, true, dlg_.get()), "sender traffic");
    WalkDialog(std::make_unique<CParameterUnitary>(1, false, dlg_.get()), "receiver traffic");
    WalkDialog(std::make_unique<CParameterAutomatic>(dlg_.get()), "automatic traffic");
    auto cnx = std::make_unique<CConfigCnx>(0, dlg_.get());
    cnx->m_pRow = &g_Context.SenderCnx[0];
    cnx->m_pRowState = &g_SenderInterfaces[0];
    cnx->OnInitDialog();
    WalkDialog(std::move(cnx), "connection");
    WalkDialog(std::make_unique<CConfigTcpip>(dlg_.get()), "stack");
    WalkDialog(std::make_unique<CConfigDisplay>(dlg_.get()), "general");
    auto exportDlg = std::make_unique<CExportSenderStats>(dlg_.get());
    exportDlg->SetBlock(&g_SenderExport);
    exportDlg->OnInitDialog();
    WalkDialog(std::move(exportDlg), "export");
    WalkDialog(std::make_unique<CFileTransfer>(dlg_.get()), "download");

    std::string all;
    for (const auto& s : walk_.seen) all += s + "\n";
    for (const char* named : {"connection/IDC_CC_PORT_EDIT", "download/IDC_FT_PORT",
                              "sender traffic/IDC_UNI_PACKETS_NUMBER", "sender traffic/IDC_UNI_SIZE_FIXED",
                              "sender traffic/IDC_UNI_DELAY_FIXED", "sender traffic/IDC_UNI_TTL",
                              "sender traffic/IDC_UNI_MEAN_KBPS", "receiver traffic/IDC_UNI_SIZE_FIXED"})
        EXPECT_TRUE(walk_.seen.count(named)) << named << "\nwalked:\n" << all;
}

// The application object takes the German desktop's numeric rules into the
// C library; the program's start gives its figures the point back: the
// statistics lists' large counts read 1.2e+05, never 1,2e+05.
TEST(GermanDesktopFigures, TheStatisticsListsWriteLargeCountsWithAPoint) {
    ASSERT_EQ(kGerman.Error(), "");
    App();  // the application made and started as the program starts it
    EXPECT_EQ(QLocale::system().decimalPoint(), ",") << "the desktop's figures take a comma";
    EXPECT_EQ(nv::PacketCountText(123456), "1.2e+05p");
    EXPECT_EQ(nv::SequenceErrorText(123456), "1.23e+05");
}

}  // namespace
