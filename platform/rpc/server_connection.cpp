/*
 * Turns the bytes of one connection into PDUs and answers. Feed buffers the bytes in pending_,
 * reads the header of each whole PDU and hands the PDU to HandlePdu. HandlePdu sends binds and
 * alter-contexts to HandleBind, which negotiates fragment sizes and the accepted presentation
 * contexts. It sends request fragments to HandleRequest, which gathers one call's stub in
 * callStub_ and runs Call on its last fragment. Call checks the context, opnum, data
 * representation and the shared CallLimiter before the handler runs; every answer is appended to
 * out, and any false return along this path closes the connection.
 */
#include "platform/rpc/server_connection.h"

#include <algorithm>

#include "platform/rpc/rpc_status.h"

namespace nv::rpc {
namespace {

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& pdu) {
    out.insert(out.end(), pdu.begin(), pdu.end());
}

// Keeps a negotiated fragment size within kMinFragmentSize..kMaxFragmentSize whatever the client
// proposes; a proposed 0, for instance, becomes kMinFragmentSize.
uint16_t Clamp(uint16_t proposed) {
    return std::clamp<uint16_t>(proposed, kMinFragmentSize, kMaxFragmentSize);
}

}  // namespace

ServerConnection::ServerConnection(const ServerInterface& iface, std::string secondaryAddress,
                                   CallLimiter& limiter, uint32_t assocGroupId)
    : iface_(iface),
      secondaryAddress_(std::move(secondaryAddress)),
      limiter_(limiter),
      assocGroupId_(assocGroupId) {}

bool ServerConnection::Feed(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
    // Bytes left over from the last Feed come first, so a PDU split across reads is completed
    // here.
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::size_t pos = 0;
    bool keep = true;
    // Each round takes one PDU starting at pos; with fewer than kHeaderSize bytes left, the loop
    // waits for the next Feed.
    while (keep && pending_.size() - pos >= kHeaderSize) {
        std::span<const uint8_t> rest(pending_.data() + pos, pending_.size() - pos);
        Header h;
        // maxRecv_ is passed as the largest fragment this side accepts; any header error other
        // than Version closes the connection without an answer.
        switch (ReadHeader(rest, maxRecv_, h)) {
            case HeaderError::None:
                break;
            case HeaderError::Version:
                // A bind of another protocol version learns which one we speak.
                if (h.type == PduType::Bind && !bound_)
                    Append(out, EncodeBindNak(h.callId, {kNakProtocolVersionNotSupported}));
                keep = false;
                continue;
            default:
                keep = false;
                continue;
        }
        // A PDU whose bytes have not all arrived stays in pending_ for the next Feed, and MidPdu
        // reports true meanwhile.
        if (rest.size() < h.fragLength) break;
        keep = HandlePdu(rest.first(h.fragLength), h, out);
        ++handled_;
        pos += h.fragLength;
    }
    if (!keep) {
        pending_.clear();
        return false;
    }
    // Only the consumed prefix is erased, so pending_ keeps just the start of an unfinished PDU,
    // or nothing.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
    return true;
}

bool ServerConnection::HandlePdu(std::span<const uint8_t> pdu, const Header& h, std::vector<uint8_t>& out) {
    switch (h.type) {
        case PduType::Bind:
        case PduType::AlterContext:
            return HandleBind(pdu, h, out);
        case PduType::Request:
            return HandleRequest(pdu, h, out);
        case PduType::Orphaned:
            // The client abandons the call it was sending.
            if (inCall_ && h.callId == callId_) {
                inCall_ = false;
                callStub_.clear();
            }
            return true;
        // Cancel and shutdown get no answer and leave the connection open.
        case PduType::CoCancel:
        case PduType::Shutdown:
            return true;
        default:
            return false;  // a PDU that only a server sends
    }
}

bool ServerConnection::HandleBind(std::span<const uint8_t> pdu, const Header& h, std::vector<uint8_t>& out) {
    const bool alter = h.type == PduType::AlterContext;
    BindBody bind;
    // A bind on a bound connection, an alter-context before any bind, an undecodable body and an
    // empty context list all fail; only a failed bind is answered, with a bind_nak.
    if (!DecodeBind(pdu, h, bind) || bind.contexts.empty() || (!alter && bound_) || (alter && !bound_)) {
        if (alter) return false;
        Append(out, EncodeBindNak(h.callId, {kNakReasonNotSpecified}));
        return false;
    }
    BindAckBody ack;
    if (!alter) {
        // The sizes cross over: what the client can receive bounds what this side sends, and what
        // the client sends bounds what this side accepts.
        maxXmit_ = Clamp(bind.maxRecvFrag);
        maxRecv_ = Clamp(bind.maxXmitFrag);
        if (bind.assocGroupId) assocGroupId_ = bind.assocGroupId;
        // Only the bind_ack names the secondary address; an alter_context_resp leaves it at
        // BindAckBody's default.
        ack.secondaryAddress = secondaryAddress_;
    }
    ack.maxXmitFrag = maxXmit_;
    ack.maxRecvFrag = maxRecv_;
    ack.assocGroupId = assocGroupId_;
    for (const auto& c : bind.contexts) {
        ContextResult r;
        // A context is accepted when UUID and major version match, the client's minor is not above
        // ours (ours 1.2 takes a client's 1.0, not 1.3), and NDR is among its transfer syntaxes.
        if (!(c.abstractSyntax.uuid == iface_.id.uuid && c.abstractSyntax.major == iface_.id.major &&
              c.abstractSyntax.minor <= iface_.id.minor)) {
            r.result = kResultProviderRejection;
            r.reason = kReasonAbstractSyntaxNotSupported;
        } else if (std::find(c.transferSyntaxes.begin(), c.transferSyntaxes.end(), NdrSyntax()) ==
                   c.transferSyntaxes.end()) {
            r.result = kResultProviderRejection;
            r.reason = kReasonTransferSyntaxesNotSupported;
        } else {
            r.transferSyntax = NdrSyntax();
            if (std::find(accepted_.begin(), accepted_.end(), c.contextId) == accepted_.end())
                accepted_.push_back(c.contextId);
        }
        ack.results.push_back(r);
    }
    // Set even when every context was rejected; a call on a rejected context then faults in Call
    // with nca_s_unk_if.
    bound_ = true;
    Append(out, EncodeBindAck(alter ? PduType::AlterContextResp : PduType::BindAck, h.callId, ack));
    return true;
}

bool ServerConnection::HandleRequest(std::span<const uint8_t> pdu, const Header& h,
                                     std::vector<uint8_t>& out) {
    RequestBody req;
    if (!bound_ || !DecodeRequest(pdu, h, req)) return false;
    // PFC_FIRST_FRAG opens a call and fixes its id, context, opnum and data representation; each
    // later fragment must carry the same call id.
    if (h.flags & PFC_FIRST_FRAG) {
        if (inCall_) return false;  // a new call before the last fragment of the previous one
        inCall_ = true;
        callId_ = h.callId;
        callContext_ = req.contextId;
        callOpnum_ = req.opnum;
        callLittleEndian_ = h.LittleEndian() && (h.drep[0] & 0x0F) == 0 && h.drep[1] == 0;  // and ASCII, IEEE
        callStub_.clear();
    } else if (!inCall_ || h.callId != callId_) {
        return false;
    }
    // The sum is checked before appending, so callStub_ never exceeds kMaxCallStub (64 KiB); a
    // call larger than that closes the connection.
    if (callStub_.size() + req.stub.size() > kMaxCallStub) return false;
    callStub_.insert(callStub_.end(), req.stub.begin(), req.stub.end());
    // A single-fragment request carries both flags and runs at once.
    if (h.flags & PFC_LAST_FRAG) {
        inCall_ = false;
        Call(out);
        callStub_.clear();
    }
    return true;
}

void ServerConnection::Call(std::vector<uint8_t>& out) {
    // These faults carry PFC_DID_NOT_EXECUTE: each one is sent before the handler could run.
    const uint8_t notRun = PFC_FIRST_FRAG | PFC_LAST_FRAG | PFC_DID_NOT_EXECUTE;
    if (std::find(accepted_.begin(), accepted_.end(), callContext_) == accepted_.end()) {
        Append(out, EncodeFault(callId_, notRun, callContext_, nca_s_unk_if));
        return;
    }
    if (callOpnum_ >= iface_.opCount) {
        Append(out, EncodeFault(callId_, notRun, callContext_, nca_s_op_rng_error));
        return;
    }
    if (!callLittleEndian_) {
        // Only little-endian integers and IEEE floats are spoken here.
        Append(out, EncodeFault(callId_, notRun, callContext_, nca_s_fault_ndr));
        return;
    }
    // TryEnter comes last, so the shared count is taken only for a call that will run.
    if (!limiter_.TryEnter()) {
        Append(out, EncodeFault(callId_, notRun, callContext_, nca_s_server_too_busy));
        return;
    }
    CallOutcome r;
    // An exception from the handler becomes a fault, and Leave below runs either way, so the count
    // is always given back.
    try {
        r = iface_.handler(callOpnum_, callStub_);
    } catch (...) {
        r = CallOutcome::Fault(nca_s_fault_unspec);
    }
    limiter_.Leave();
    // The handler ran, so its own fault goes without PFC_DID_NOT_EXECUTE.
    if (r.fault) {
        Append(out, EncodeFault(callId_, PFC_FIRST_FRAG | PFC_LAST_FRAG, callContext_, r.faultStatus));
        return;
    }
    // maxXmit_ is passed so that EncodeResponse sizes the fragments to what the client said it can
    // receive.
    for (const auto& frag : EncodeResponse(callId_, callContext_, r.stub, maxXmit_)) Append(out, frag);
}

}  // namespace nv::rpc
