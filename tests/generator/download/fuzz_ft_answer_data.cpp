// The downloader's reader of answer and data: the input is cut into receives
// (each piece's length comes from one input byte); the reader never hands out
// more than the announced size and counts everything else as surplus.
#include <cstdint>
#include <cstdlib>

#include "generator/download/ft_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Status = nv::ft::AnswerAndDataReader::Status;
    nv::ft::AnswerAndDataReader reader;
    uint64_t handed = 0, surplus = 0, fed = 0;
    size_t pos = 0;
    while (pos < size) {
        size_t piece = data[pos++] * 37u % 9000u;
        if (piece > size - pos) piece = size - pos;
        auto step = reader.OnReceive(data + pos, piece);
        fed += piece;
        pos += piece;
        if (step.status == Status::ShortAnswer || step.status == Status::WrongCommand ||
            step.status == Status::RemoteRefused) {
            if (reader.answerTaken()) std::abort();
            return 0;
        }
        if (step.length && (step.data < data || step.data + step.length > data + size)) std::abort();
        handed += step.length;
        surplus += step.surplus;
        if (handed > reader.size()) std::abort();
        if ((step.status == Status::Complete) != (handed == reader.size())) std::abort();
        if (handed + surplus + 8 != fed) std::abort();
        if (nv::ft::ProgressPercent(handed, reader.size()) > 100) std::abort();
    }
    return 0;
}
