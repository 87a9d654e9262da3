/*
 * Builds and reads the protocol's fixed-size messages and splits the downloader's receives into
 * the answer and the file bytes. AnswerAndDataReader keeps the state from one receive to the next.
 * TakeData does the size bookkeeping, both for the data that came with the answer and for later
 * receives.
 */
#include "generator/download/ft_protocol.h"

#include <algorithm>
#include <cstring>

namespace nv::ft {

std::array<uint8_t, kRequestSize> EncodeRequest(std::string_view path) {
    std::array<uint8_t, kRequestSize> out{};
    out[0] = FT_GET_FILE_SIZE;
    // A 300-byte path copies 259 bytes. out[260] stays 0, so the field is always terminated.
    std::size_t n = std::min(path.size(), kPathFieldSize - 1);
    std::memcpy(out.data() + 1, path.data(), n);
    return out;
}

RequestCheck DecodeRequest(const uint8_t* data, std::size_t n, GetFileSizeRequest* out) {
    if (n != kRequestSize) return RequestCheck::WrongSize;
    out->command = data[0];
    if (data[0] != FT_GET_FILE_SIZE) return RequestCheck::WrongCommand;
    const char* path = reinterpret_cast<const char*>(data + 1);
    // If all 260 path bytes are nonzero, terminated is false and path holds all 260 bytes.
    std::size_t len = strnlen(path, kPathFieldSize);
    out->terminated = len < kPathFieldSize;
    out->path.assign(path, len);
    return RequestCheck::Ok;
}

std::array<uint8_t, kAnswerSize> EncodeAnswer(uint8_t result, uint32_t size) {
    std::array<uint8_t, kAnswerSize> out{};
    out[0] = FT_SET_FILE_SIZE;
    out[1] = result;
    out[2] = out[3] = 0;
    // Little-endian; a size of 0x01020304 gives bytes 4 to 7 = 04 03 02 01.
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return out;
}

bool DecodeAnswer(const uint8_t* data, std::size_t n, SetFileSizeAnswer* out) {
    if (n < kAnswerSize) return false;
    out->command = data[0];
    out->result = data[1];
    out->reserved = static_cast<uint16_t>(data[2] | (data[3] << 8));
    out->size = static_cast<uint32_t>(data[4]) | (static_cast<uint32_t>(data[5]) << 8) |
                (static_cast<uint32_t>(data[6]) << 16) | (static_cast<uint32_t>(data[7]) << 24);
    return true;
}

AnswerAndDataReader::Step AnswerAndDataReader::OnReceive(const uint8_t* data, std::size_t n) {
    if (answerTaken_) return TakeData(data, n);
    Step step;
    if (!DecodeAnswer(data, n, &answer_)) {
        step.status = Status::ShortAnswer;
        return step;
    }
    if (answer_.command != FT_SET_FILE_SIZE) {
        step.status = Status::WrongCommand;
        return step;
    }
    if (answer_.result != kResultFileFollows) {
        step.status = Status::RemoteRefused;
        return step;
    }
    answerTaken_ = true;
    // Bytes that came with the answer are the file's first bytes.
    return TakeData(data + kAnswerSize, n - kAnswerSize);
}

AnswerAndDataReader::Step AnswerAndDataReader::TakeData(const uint8_t* data, std::size_t n) {
    Step step;
    // Example: a size of 10000, 8000 already received and 8192 new bytes give room 2000, take
    // 2000, surplus 6192, and Complete.
    uint64_t room = answer_.size - std::min<uint64_t>(received_, answer_.size);
    std::size_t take = static_cast<std::size_t>(std::min<uint64_t>(room, n));
    step.data = take ? data : nullptr;
    step.length = take;
    step.surplus = n - take;
    received_ += take;
    surplus_ += step.surplus;
    step.status = received_ >= answer_.size ? Status::Complete : Status::NeedMore;
    return step;
}

int ProgressPercent(uint64_t count, uint64_t size) {
    if (size == 0) return 0;
    // count × 100 is computed in 64 bits, so a count of at most size gives 0 to 100.
    return static_cast<int>(count * 100 / size);
}

}  // namespace nv::ft
