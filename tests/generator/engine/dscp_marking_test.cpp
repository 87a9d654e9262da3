/*
 * Checks two socket helpers: which network-event errors reach the trace, and DSCP marking of a
 * socket's type-of-service byte together with its registration record. Each case makes its own
 * TraceCapture at a trace level and compares the lines it collected.
 */
#include "generator/engine/dscp_marking.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>

#include "tests/support/trace_capture.h"

namespace {

using nvtest::TraceCapture;

TEST(NetworkEventErrors, OnlyReportedEventsWithAnErrorAreTraced) {
    struct Case {
        nv::NetworkEvents ev;
        const char* line;  // nullptr: no line
    } cases[] = {
        {{nv::kFdClose, 0, 0, 10054}, "CLOSE err 10054 \r\n"},
        {{nv::kFdClose | nv::kFdRead | nv::kFdWrite, 10053, 10055, 10054},
         "CLOSE err 10054 READ err 10053 WRITE err 10055 \r\n"},
        {{nv::kFdRead, 0, 10055, 0}, nullptr},  // the write error without its event
        {{nv::kFdClose, 0, 0, 0}, nullptr},     // a close without an error
        {{nv::kFdOob | nv::kFdAccept, 7, 7, 7}, nullptr},
    };
    for (const auto& c : cases) {
        TraceCapture capture(TRACE_SOCKOPT);
        LogNetworkEventErrors(c.ev);
        // Only events whose bit is set and whose error is nonzero are written, in the order CLOSE,
        // READ, WRITE, on one line ending in \r\n; the OOB and ACCEPT errors here produce nothing.
        EXPECT_EQ(capture.Lines(), c.line ? c.line : "");
    }
    TraceCapture quiet(TRACE_ERROR);  // mask 0x10 is not in the level
    LogNetworkEventErrors({nv::kFdClose, 0, 0, 10054});
    EXPECT_EQ(quiet.Lines().find("CLOSE"), std::string::npos);
}

TEST(Dscp, MarksTheTypeOfServiceByte) {
    for (int32_t dscp : {0x2E, 0x3F, 0x01}) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        nv::DscpRegistration reg;
        TraceCapture capture(TRACE_SOCKOPT);
        EXPECT_EQ(AddDSCPValue(fd, htonl(INADDR_LOOPBACK), htons(50000), 2009, 1, dscp, &reg, false), 1);
        int tos = 0;
        socklen_t l = sizeof tos;
        getsockopt(fd, IPPROTO_IP, IP_TOS, &tos, &l);
        // The DSCP value fills the top six bits of the byte: 0x2E gives 0xB8, 0x3F gives 0xFC.
        EXPECT_EQ(tos, dscp << 2);
        EXPECT_TRUE(reg.marked);
        EXPECT_EQ(reg.value, dscp);
        char hex[8];
        std::snprintf(hex, sizeof hex, "DSCP %x ", dscp);
        // The trace names the value in lowercase hex, for 0x2E "DSCP 2e ".
        EXPECT_NE(capture.Lines().find(hex), std::string::npos);
        // Removal returns 1 and clears the record's mark.
        EXPECT_EQ(RemoveDSCPValue(&reg), 1);
        EXPECT_FALSE(reg.marked);
        close(fd);
    }
    nv::DscpRegistration reg;
    EXPECT_EQ(AddDSCPValue(-1, 0, 0, 0, 1, 0x2E, &reg, false), 0);  // refused: runs unmarked
    EXPECT_FALSE(reg.marked);
}

}  // namespace
