// A real send thread whose connect is refused writes its ERROR line into the
// open sender export file.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "generator/engine/sending/send_thread.h"
#include "generator/engine/engine_export_sinks.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/export/export_lines.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/statistics/export/export_support.h"
#include "tests/support/free_port.h"

namespace nvtest {
namespace {

class EngineExportSinkTest : public ExportFixture {
protected:
    // Detaches the sink before the fixture's teardown, since the sink is a local of the test body
    // and would otherwise stay installed after it goes out of scope.
    void TearDown() override {
        nv::SetEngineEvents(nullptr);
        ExportFixture::TearDown();
    }
};

TEST_F(EngineExportSinkTest, RefusedConnectBecomesAnErrorLineOfItsConnection) {
    const auto path = dir_ / "sender.txt";
    SetExportName(g_SenderExport, path.string());
    // Both the any-row flag and row 2's own flag are set so that row 2's lines are exported.
    g_SenderExport.AnyCnxSelected = 1;
    g_SenderExport.CnxSelected[2] = 1;
    // The file is opened before the row starts so that the row's error line has somewhere to go.
    ASSERT_EQ(nv::OpenExportFile(nv::SenderExportFile(), g_SenderExport.FileName, false, 10), 1);
    nv::ExportingSendEvents sink;
    nv::SetEngineEvents(&sink);

    g_Context.UnitaryMode = 1;  // the row's own packets
    CnxParameters& r = g_Context.SenderCnx[2];
    nv::CopyToField(r.Address, "127.0.0.1");
    nv::CopyToField(r.Interface, "Undefined");
    r.IpVersion = 2;
    // A free loopback port has no listener, so the TCP connect is refused.
    r.Port = FreeLoopbackPort();
    r.Protocol = nv::kProtocolTcp;
    r.Generator.GeneratorType = GENERATOR_PACKETS;
    r.Generator.PacketsNumber = 1;
    r.Generator.SizeMode = MODE_FIXED;
    r.Generator.SizeFixed = 100;
    r.Generator.FillMode = MODE_FIXED;
    r.Generator.FillFixed = 'A';
    ASSERT_EQ(nv::StartSendCnx(2), nv::kStartOk);
    // The bounded wait makes sure the thread has ended and written its line before the file is
    // read.
    ASSERT_TRUE(nv::WaitSendThreadEnd(2, 10'000));

    const std::string file = ReadFileBytes(path);
    // Row index 2 appears in the text as Cnx #03.
    const std::size_t at = file.find("actively refused it (Cnx #03)");
    ASSERT_NE(at, std::string::npos) << file;
    // When the match is on the first line rfind gives npos, and npos + 1 wraps to 0, the start of
    // the file.
    const std::size_t lineStart = file.rfind('\n', at) + 1;
    // ERROR must lie between the start of that line and the message.
    EXPECT_NE(file.substr(lineStart, at - lineStart).find("ERROR"), std::string::npos) << file;
}

}  // namespace
}  // namespace nvtest
