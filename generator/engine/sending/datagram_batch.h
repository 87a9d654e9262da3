#pragma once
// Unpaced UDP packets of one sender connection gathered to go to the system
// together. Each packet is made in place (headed and filled by the loop),
// one after the other in one arena. When every packet of the batch has the
// same size (the last one may be shorter) the batch goes out in one send
// that the system cuts into the datagrams (UDP segmentation offload): a
// route lookup and a buffer for the whole batch instead of one per packet.
// Otherwise, or where the system refuses such sends, one sendmmsg call
// hands the packets over one by one. Either way every datagram on the wire
// is the packet the loop made.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nv {

class DatagramBatch {
public:
    static constexpr unsigned kMaxPackets = 64;
    // What one segmented send may hold, in bytes (below the 64 KiB limit of
    // a datagram, with room for its headers).
    static constexpr std::size_t kSegmentedBytes = 61440;

    // The destination of every packet (the address must outlive the batch).
    void SetDestination(const sockaddr* to, socklen_t length);
    // Segmented sends are not tried (a multicast destination).
    void DisableSegmenting() { segmenting_ = false; }
    bool segmenting() const { return segmenting_; }

    // Whether a packet of length bytes no longer fits: the batch must go out first.
    bool Full(std::size_t length) const;
    // Room for the next packet of length bytes (which fits).
    uint8_t* Add(std::size_t length);

    unsigned count() const { return count_; }
    std::size_t length(unsigned k) const { return iov_[k].iov_len; }

    // Hands packets from..count()-1 to the system: how many it took (at least
    // 1), or -1 with errno set. A segmented send that the system refuses as
    // such turns segmenting off for good and the packets go one by one.
    int Send(int fd, unsigned from);

    void Clear();

private:
    bool Segmentable() const;
    int SendSegmented(int fd);

    std::unique_ptr<uint8_t[]> arena_;
    std::size_t used_ = 0;
    unsigned count_ = 0;
    bool shortTail_ = false;  // the last packet is shorter than the first
    bool uniform_ = true;     // sizes allow one segmented send
    bool segmenting_ = true;
    const sockaddr* to_ = nullptr;
    socklen_t toLength_ = 0;
    mmsghdr msgs_[kMaxPackets];
    iovec iov_[kMaxPackets];
};

}  // namespace nv
