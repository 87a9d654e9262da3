// Arbitrary bytes as a PDU from a server (what the client reads) and as the
// kernel socket table text.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/rpc/pdu.h"
#include "platform/rpc/peer_owner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nv::rpc;
    std::span<const uint8_t> bytes(data, size);
    Header h;
    // Decoding goes on only when the header is accepted and its fragment length fits within the
    // input.
    if (ReadHeader(bytes, kMaxFragmentSize, h) == HeaderError::None && h.fragLength <= size) {
        auto pdu = bytes.first(h.fragLength);
        BindBody bind;
        BindAckBody ack;
        BindNakBody nak;
        RequestBody req;
        ResponseBody resp;
        FaultBody fault;
        // Every decoder gets the same slice, whatever PDU type the header names.
        DecodeBind(pdu, h, bind);
        DecodeBindAck(pdu, h, ack);
        DecodeBindNak(pdu, h, nak);
        DecodeRequest(pdu, h, req);
        DecodeResponse(pdu, h, resp);
        DecodeFault(pdu, h, fault);
    }
    sockaddr_in a{}, b{};
    a.sin_family = b.sin_family = AF_INET;
    a.sin_port = htons(0xD431);
    b.sin_port = htons(1003);
    a.sin_addr.s_addr = b.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The same input bytes are then read as socket-table text.
    const std::string_view table(reinterpret_cast<const char*>(data), size);
    FindTcpSocketOwner(table, a, b);
    // The lookup runs once with IPv6 rows ignored and once with them considered.
    FindLoopbackListener(table, 1003, false);
    FindLoopbackListener(table, 1003, true);
    return 0;
}
