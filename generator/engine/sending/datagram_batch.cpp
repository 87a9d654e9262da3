#include "generator/engine/sending/datagram_batch.h"

#include <netinet/udp.h>
#include <cerrno>
#include <cstring>

namespace nv {
namespace {

// The arena: room for a full batch of large packets.
constexpr std::size_t kArenaBytes = 256 * 1024;

// Errors with which the system refuses a segmented send as such (no support,
// a segment above the path's MTU, no checksum offload on the way): the same
// packets one by one either go out or meet their own error.
bool RefusedAsSegmented(int e) {
    return e == EIO || e == EINVAL || e == EOPNOTSUPP || e == ENOPROTOOPT || e == EMSGSIZE;
}

}  // namespace

void DatagramBatch::SetDestination(const sockaddr* to, socklen_t length) {
    to_ = to;
    toLength_ = length;
}

bool DatagramBatch::Full(std::size_t length) const {
    if (count_ == 0) return false;
    if (count_ == kMaxPackets || used_ + length > kArenaBytes) return true;
    // A batch that one segmented send can take goes out before it grows
    // beyond what such a send holds.
    const bool staysUniform = uniform_ && !shortTail_ && length <= iov_[0].iov_len;
    return segmenting_ && staysUniform && used_ + length > kSegmentedBytes;
}

uint8_t* DatagramBatch::Add(std::size_t length) {
    if (!arena_) arena_ = std::make_unique<uint8_t[]>(kArenaBytes);
    if (count_ == 0) {
        uniform_ = length > 0;
        shortTail_ = false;
    } else if (shortTail_ || length > iov_[0].iov_len) {
        uniform_ = false;
    } else if (length < iov_[0].iov_len) {
        shortTail_ = true;
    }
    uint8_t* p = arena_.get() + used_;
    const unsigned k = count_++;
    used_ += length;
    iov_[k] = {p, length};
    msghdr& m = msgs_[k].msg_hdr;
    m = msghdr{};
    m.msg_iov = &iov_[k];
    m.msg_iovlen = 1;
    m.msg_name = const_cast<sockaddr*>(to_);
    m.msg_namelen = toLength_;
    return p;
}

bool DatagramBatch::Segmentable() const {
    return segmenting_ && uniform_ && count_ > 1 && used_ <= kSegmentedBytes;
}

int DatagramBatch::SendSegmented(int fd) {
    iovec all{arena_.get(), used_};
    msghdr m{};
    m.msg_name = const_cast<sockaddr*>(to_);
    m.msg_namelen = toLength_;
    m.msg_iov = &all;
    m.msg_iovlen = 1;
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(uint16_t))] = {};
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* h = CMSG_FIRSTHDR(&m);
    h->cmsg_level = SOL_UDP;
    h->cmsg_type = UDP_SEGMENT;
    h->cmsg_len = CMSG_LEN(sizeof(uint16_t));
    const uint16_t size = static_cast<uint16_t>(iov_[0].iov_len);
    std::memcpy(CMSG_DATA(h), &size, sizeof size);
    if (sendmsg(fd, &m, MSG_DONTWAIT | MSG_NOSIGNAL) < 0) return -1;
    return static_cast<int>(count_);  // taken whole or not at all
}

int DatagramBatch::Send(int fd, unsigned from) {
    if (from == 0 && Segmentable()) {
        if (SendSegmented(fd) > 0) return static_cast<int>(count_);
        if (!RefusedAsSegmented(errno)) return -1;
        segmenting_ = false;
    }
    return sendmmsg(fd, msgs_ + from, count_ - from, MSG_DONTWAIT | MSG_NOSIGNAL);
}

void DatagramBatch::Clear() {
    count_ = 0;
    used_ = 0;
}

}  // namespace nv
