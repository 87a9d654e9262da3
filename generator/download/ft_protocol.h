#pragma once
// The file-download wire protocol between two generator instances: one TCP
// connection per download; the downloader sends GetFileSizeRequest, the
// server answers SetFileSizeAnswer and, when the file opened, its bytes with
// no framing; the downloader acknowledges with one byte. Every message is
// written and read byte by byte, little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nv::ft {

inline constexpr uint8_t FT_GET_FILE_SIZE = 1;
inline constexpr uint8_t FT_SET_FILE_SIZE = 2;
inline constexpr uint8_t FT_ACK_POSITIVE = 3;
inline constexpr uint8_t FT_ACK_NEGATIVE = 4;
// Bound of every wait on either side, in ms.
inline constexpr int FT_TIMEOUT = 5000;
// Largest receive and largest block of file data sent at once.
inline constexpr std::size_t FT_BLOCK_SIZE = 8192;

inline constexpr std::size_t kPathFieldSize = 260;
inline constexpr std::size_t kRequestSize = 1 + kPathFieldSize;  // 261
inline constexpr std::size_t kAnswerSize = 8;
inline constexpr uint8_t kResultFileFollows = 0;
inline constexpr uint8_t kResultCannotOpen = 255;

// GetFileSizeRequest: command, then the path (Windows-1252, NUL-terminated
// inside its 260 bytes; what follows the terminator carries no meaning).
struct GetFileSizeRequest {
    uint8_t command = FT_GET_FILE_SIZE;
    std::string path;        // up to the terminator
    bool terminated = true;  // a NUL lies within the 260 path bytes
};

// The request's bytes; a path of 260 bytes or more is cut to 259 (callers
// check the length first: record fields hold at most 259).
std::array<uint8_t, kRequestSize> EncodeRequest(std::string_view path);

// How the server judges what one receive brought.
enum class RequestCheck { Ok, WrongSize, WrongCommand };
// Reads a request from exactly what one receive returned (n bytes).
RequestCheck DecodeRequest(const uint8_t* data, std::size_t n, GetFileSizeRequest* out);

// SetFileSizeAnswer: command, result, two reserved bytes, size.
struct SetFileSizeAnswer {
    uint8_t command = FT_SET_FILE_SIZE;
    uint8_t result = kResultFileFollows;
    uint16_t reserved = 0;
    uint32_t size = 0;
};

std::array<uint8_t, kAnswerSize> EncodeAnswer(uint8_t result, uint32_t size);
// Reads the first 8 bytes; false when fewer than 8 are given.
bool DecodeAnswer(const uint8_t* data, std::size_t n, SetFileSizeAnswer* out);

// The downloader's side of one connection after the request went out: takes
// every receive in turn, checks the answer (which must come whole in the
// first receive that brings anything), then hands out the file bytes up to
// the announced size. Bytes beyond the size are never handed out; they are
// counted as surplus.
class AnswerAndDataReader {
public:
    enum class Status {
        NeedMore,       // go on receiving
        Complete,       // the whole file has been handed out
        ShortAnswer,    // fewer than 8 bytes in the answer's receive
        WrongCommand,   // the answer's command is not 2
        RemoteRefused,  // result not 0
    };
    struct Step {
        Status status = Status::NeedMore;
        const uint8_t* data = nullptr;  // file bytes to write now
        std::size_t length = 0;
        std::size_t surplus = 0;  // bytes of this receive past the size
    };

    Step OnReceive(const uint8_t* data, std::size_t n);

    bool answerTaken() const { return answerTaken_; }
    const SetFileSizeAnswer& answer() const { return answer_; }
    uint32_t size() const { return answer_.size; }
    uint64_t received() const { return received_; }
    uint64_t surplus() const { return surplus_; }
    bool complete() const { return answerTaken_ && received_ >= answer_.size; }

private:
    Step TakeData(const uint8_t* data, std::size_t n);
    bool answerTaken_ = false;
    SetFileSizeAnswer answer_;
    uint64_t received_ = 0;
    uint64_t surplus_ = 0;
};

// Progress in percent, count x 100 / size in 64 bits; 0 for a size of 0.
int ProgressPercent(uint64_t count, uint64_t size);

}  // namespace nv::ft
