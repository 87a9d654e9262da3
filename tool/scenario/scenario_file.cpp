#include "tool/scenario/scenario_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform/text/fixed_text.h"
#include "platform/text/user_file.h"
#include "tool/scenario/scenario_convert.h"

static_assert(std::endian::native == std::endian::little, "scenario records are stored as little-endian images");

namespace {

namespace fs = std::filesystem;

bool IsAcceptedVersion(uint32_t version) {
    return version == kScenarioVersionV11 || version == kScenarioVersionV12 || version == kScenarioVersion;
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string ErrnoText(const char* what, const fs::path& path, int err = errno) {
    return std::string(what) + " " + nv::FileAndReason("'" + path.string() + "'", err);
}

// --- writing ---------------------------------------------------------------

template <typename T>
void Append(std::vector<uint8_t>& out, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

void AppendPart(std::vector<uint8_t>& out, const ScenarioPartModel& part, uint32_t tag) {
    ScenarioPartBlock block{kScenarioVersion, tag, static_cast<int32_t>(part.Lines.size())};
    Append(out, block);
    for (const auto& line : part.Lines) Append(out, *line);
}

bool WriteAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates a new temporary file beside target; returns its descriptor or -1.
int CreateTempBeside(const fs::path& target, fs::path& tempPath) {
    static std::atomic<unsigned> counter{0};
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = dir / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                          std::to_string(counter.fetch_add(1, std::memory_order_relaxed)));
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool ReplaceFile(fs::path target, const std::vector<uint8_t>& bytes, std::string* error, int* errorNumber) {
    // The text for the trace, and errno for the user's message.
    auto fail = [&](const char* what, const fs::path& path) {
        if (errorNumber) *errorNumber = errno;
        SetError(error, ErrnoText(what, path));
    };
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        // Save into the file the link names, and keep the link.
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    // A name that leads to no plain file (a folder, a FIFO, a device, a
    // blank name) is not replaced by one.
    if (const int refused = nv::UserFileNameError(target.string()); refused != 0) {
        if (errorNumber) *errorNumber = refused;
        SetError(error, ErrnoText("Cannot write", target, refused));
        return false;
    }
    // A file that may not be written is not replaced either.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
        fail("Cannot write", target);
        return false;
    }
    fs::path temp;
    int fd = CreateTempBeside(target, temp);
    if (fd < 0) {
        fail("Cannot create a temporary file beside", target);
        return false;
    }
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    if (!ok) fail("Cannot write", temp);
    if (ok) {
        struct stat st {};
        // The new file keeps the permissions of the one it replaces.
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
        if (::fsync(fd) != 0) {
            ok = false;
            fail("Cannot write", temp);
        }
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        fail("Cannot write", temp);
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        fail("Cannot replace", target);
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// --- reading ---------------------------------------------------------------

// A cursor over the file image.
struct Reader {
    std::span<const uint8_t> bytes;
    std::size_t pos = 0;

    std::size_t Left() const { return bytes.size() - pos; }
    // Copies up to n bytes into dst (the rest of dst is left as it was).
    std::size_t Read(void* dst, std::size_t n) {
        std::size_t k = n < Left() ? n : Left();
        if (k) std::memcpy(dst, bytes.data() + pos, k);
        pos += k;
        return k;
    }
};

void TakeOptions(const ScenarioFileHeader& h, ScenarioResultsOptions& o) {
    o.AutoSavePeriod = h.AutoSavePeriod;
    o.AutoSave = h.AutoSave;
    o.AutoSaveOneFile = h.AutoSaveOneFile;
    o.ResultsFile = std::string(nv::FieldText(h.ResultsFile));
    o.SenderResultsFile = std::string(nv::FieldText(h.SenderResultsFile));
    o.ReceiverResultsFile = std::string(nv::FieldText(h.ReceiverResultsFile));
}

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

// The size of the records that follow a block of the version.
std::size_t RecordSize(uint32_t version) {
    return version == kScenarioVersionV11 ? sizeof(ScenarioCommandV11) : sizeof(ScenarioCommand);
}

// What is wrong with a part block's fields, "" when nothing: a block of the
// other part, of a version no scenario file has, or with a negative count.
std::string BlockFault(const ScenarioPartBlock& block, uint32_t tag) {
    if (block.PartTag != tag)
        return "holds the part tag " + Hex(block.PartTag) + " instead of " + Hex(tag) + ".";
    if (!IsAcceptedVersion(block.Version))
        return "holds the version " + Hex(block.Version) + ", which no scenario file has.";
    if (block.Count < 0) return "holds a negative count of lines (" + std::to_string(block.Count) + ").";
    return {};
}

// How a refusal names the part block that begins at byte at.
std::string BlockPlace(uint32_t tag, std::size_t at) {
    const char* name = tag == kSenderPartTag ? "sender" : "receiver";
    return std::string("Its ") + name + " part block (bytes " + std::to_string(at) + " to " +
           std::to_string(at + sizeof(ScenarioPartBlock) - 1) + ") ";
}

std::string Lines(int64_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

// A receiver part block found at a record's edge after the sender block.
struct ReceiverFound {
    std::size_t lines = 0;  // the sender lines before it
    std::string named;      // "its receiver part block (bytes a to b)"
};

// The first receiver part block of a known version that stands at the edge
// of a sender record, counting from first (where the sender lines begin)
// and passing over the edge after skipLines records. With whole, only a
// block whose count gives exactly the records up to the file's end is taken.
std::optional<ReceiverFound> ReceiverBlockAt(std::span<const uint8_t> bytes, std::size_t first,
                                             std::size_t recordSize, int64_t skipLines, bool whole) {
    for (std::size_t at = first, lines = 0; at + sizeof(ScenarioPartBlock) <= bytes.size();
         at += recordSize, ++lines) {
        if (static_cast<int64_t>(lines) == skipLines) continue;
        ScenarioPartBlock block;
        std::memcpy(&block, bytes.data() + at, sizeof block);
        const std::size_t after = bytes.size() - at - sizeof block;
        if (block.PartTag != kReceiverPartTag || !IsAcceptedVersion(block.Version) || block.Count < 0) continue;
        if (whole && static_cast<uint64_t>(block.Count) * RecordSize(block.Version) != after) continue;
        return ReceiverFound{lines, "its receiver part block (bytes " + std::to_string(at) + " to " +
                                        std::to_string(at + sizeof block - 1) + ")"};
    }
    return std::nullopt;
}

// "promises 23 lines, more than the 18 before its receiver part block (...)."
std::string PromisesMoreThanBefore(int64_t count, const ReceiverFound& receiver) {
    return "promises " + Lines(count) + ", more than the " + std::to_string(receiver.lines) + " before " +
           receiver.named + ".";
}

// A block that promises more records than the file holds after it, "" when
// it does not. The sender block's lines end where the receiver block
// begins: the lines before it are named, not the receiver's records too.
std::string CountFault(const Reader& in, const ScenarioPartBlock& block, uint32_t tag) {
    const std::size_t recordSize = RecordSize(block.Version);
    if (static_cast<uint64_t>(block.Count) * recordSize <= in.Left()) return {};
    if (tag == kSenderPartTag) {
        if (const auto receiver = ReceiverBlockAt(in.bytes, in.pos, recordSize, -1, false))
            return PromisesMoreThanBefore(block.Count, *receiver);
    }
    return "promises " + Lines(block.Count) + ", more than the " + std::to_string(in.Left() / recordSize) +
           " the file holds after it.";
}

// What the reading of one part block found.
struct PartRead {
    std::size_t at = 0;          // where the block begins
    int32_t count = 0;           // the lines it counts (0 when there is no block)
    std::size_t recordSize = 0;  // the size of its records (0 when there is no block)
};

// Reads one part block and its records. A file that ends where the block
// begins leaves the part empty; any other block that cannot be read as its
// part's gives the reason (the file is damaged).
std::string ReadPart(Reader& in, ScenarioPartModel& part, uint32_t tag, PartRead& read) {
    ScenarioPartBlock block{};
    read = PartRead{in.pos, 0, 0};
    const std::string where = BlockPlace(tag, in.pos);
    if (in.Left() == 0) return {};
    if (in.Left() < sizeof block) {
        const std::size_t left = in.Left();
        in.pos = in.bytes.size();
        return where + "is cut short after " + std::to_string(left) + " bytes.";
    }
    in.Read(&block, sizeof block);
    if (std::string fault = BlockFault(block, tag); !fault.empty()) return where + fault;
    if (std::string fault = CountFault(in, block, tag); !fault.empty()) return where + fault;
    read.count = block.Count;
    read.recordSize = RecordSize(block.Version);
    if (block.Count == 0) return {};

    part.Lines.reserve(static_cast<std::size_t>(block.Count));
    for (int32_t i = 0; i < block.Count; ++i) {
        auto cmd = std::make_unique<ScenarioCommand>(nv::ZeroCommand());
        if (block.Version == kScenarioVersion) {
            in.Read(cmd.get(), sizeof(ScenarioCommand));
        } else if (block.Version == kScenarioVersionV12) {
            ScenarioCommand old;
            in.Read(&old, sizeof old);
            ConvertCommandV12(old, *cmd);
        } else {
            ScenarioCommandV11 old;
            in.Read(&old, sizeof old);
            ConvertCommandV11(old, *cmd);
        }
        part.Lines.push_back(std::move(cmd));
    }
    nv::CopyToField(part.Placeholder.Comment, kPlaceholderTextLines);
    return {};
}

// Where the sender block's count is wrong and the receiver block stands
// whole after another number of its records: the sender block, its count
// and the lines before the receiver block; "" when no receiver block stands
// at a record's edge. A receiver block is taken only with a known version
// and exactly the records its count gives up to the file's end.
std::string SenderCountFault(std::span<const uint8_t> bytes, const PartRead& sender) {
    if (sender.recordSize == 0) return {};
    const auto receiver =
        ReceiverBlockAt(bytes, sender.at + sizeof(ScenarioPartBlock), sender.recordSize, sender.count, true);
    if (!receiver) return {};
    const std::string counted = BlockPlace(kSenderPartTag, sender.at);
    const auto lines = static_cast<int64_t>(receiver->lines);
    if (lines < sender.count) return counted + PromisesMoreThanBefore(sender.count, *receiver);
    return counted + "counts " + Lines(sender.count) + ", yet " + Lines(lines) + " come before " +
           receiver->named + ".";
}

// Reads both part blocks. Bytes after the receiver part's lines belong to
// no block: lines its count leaves out, or bytes added to the file; they
// are named with the block, as a damaged block is. A receiver block that
// cannot be read where the sender block's count puts it, standing whole
// after another number of sender lines, names the sender block's count.
std::string ReadParts(Reader& in, ScenarioModel& model) {
    PartRead sender, receiver;
    if (std::string why = ReadPart(in, model.Sender, kSenderPartTag, sender); !why.empty()) return why;
    if (std::string why = ReadPart(in, model.Receiver, kReceiverPartTag, receiver); !why.empty()) {
        const std::string count = SenderCountFault(in.bytes, sender);
        return count.empty() ? why : count;
    }
    if (in.Left() == 0) return {};
    const std::size_t left = in.Left();
    return BlockPlace(kReceiverPartTag, receiver.at) + "counts " + Lines(receiver.count) + ", yet " +
           std::to_string(left) + (left == 1 ? " byte follows" : " bytes follow") +
           " that belong to no block (bytes " + std::to_string(in.pos) + " to " +
           std::to_string(in.bytes.size() - 1) + ").";
}

void ClearParts(ScenarioModel& model) {
    for (ScenarioPartModel* part : {&model.Sender, &model.Receiver}) {
        part->Lines.clear();
        part->Placeholder = nv::MakePlaceholderLine(part->Part, kPlaceholderTextEmpty);
        part->Results = ScenarioResultsOptions{};
    }
}

// Reads a regular file whole; other kinds of file are refused.
bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>& out, std::string* error) {
    // The open never waits, as it would on a FIFO; the kind is then taken
    // from the open file.
    const nv::OpenedFile file = nv::OpenUserFile(path.string(), O_RDONLY);
    if (!file.ok()) {
        SetError(error, ErrnoText("Cannot open", path, file.error));
        return false;
    }
    const int fd = file.fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        SetError(error, ErrnoText("Cannot read", path));
        ::close(fd);
        return false;
    }
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetError(error, ErrnoText("Cannot read", path));
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    ::close(fd);
    return true;
}

}  // namespace

ScenarioPartModel::ScenarioPartModel(uint8_t part)
    : Part(part), Placeholder(nv::MakePlaceholderLine(part, kPlaceholderTextEmpty)) {}

std::vector<uint8_t> BuildScenarioImage(const ScenarioModel& model) {
    ScenarioFileHeader header;
    std::memset(&header, 0, sizeof header);
    header.Version = kScenarioVersion;
    const ScenarioResultsOptions& o = model.Sender.Results;
    if (o.AutoSave != 0) {
        header.AutoSavePeriod = o.AutoSavePeriod;
        header.AutoSave = o.AutoSave;
        header.AutoSaveOneFile = o.AutoSaveOneFile;
        nv::CopyToField(header.ResultsFile, o.ResultsFile);
        nv::CopyToField(header.SenderResultsFile, o.SenderResultsFile);
        nv::CopyToField(header.ReceiverResultsFile, o.ReceiverResultsFile);
    }
    std::vector<uint8_t> out;
    out.reserve(sizeof header + 2 * sizeof(ScenarioPartBlock) +
                (model.Sender.Lines.size() + model.Receiver.Lines.size()) * sizeof(ScenarioCommand));
    Append(out, header);
    AppendPart(out, model.Sender, kSenderPartTag);
    AppendPart(out, model.Receiver, kReceiverPartTag);
    return out;
}

bool WriteScenarioFile(const fs::path& path, const ScenarioModel& model, std::string* error,
                       int* errorNumber) {
    return ReplaceFile(path, BuildScenarioImage(model), error, errorNumber);
}

ScenarioReadStatus ReadScenarioFile(std::span<const uint8_t> image, ScenarioModel& model,
                                    std::string* fault) {
    ClearParts(model);

    Reader in{image};
    ScenarioFileHeader header;
    std::memset(&header, 0, sizeof header);
    in.Read(&header, sizeof header);
    if (!IsAcceptedVersion(header.Version)) return ScenarioReadStatus::NotAScenario;

    TakeOptions(header, model.Sender.Results);
    TakeOptions(header, model.Receiver.Results);
    if (const std::string why = ReadParts(in, model); !why.empty()) {
        ClearParts(model);
        SetError(fault, why);
        return ScenarioReadStatus::Damaged;
    }
    return ScenarioReadStatus::Ok;
}

ScenarioReadStatus ReadScenarioFile(const fs::path& path, ScenarioModel& model, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error)) return ScenarioReadStatus::FileError;
    return ReadScenarioFile(std::span<const uint8_t>(bytes), model, error);
}

bool IsScenarioImage(std::span<const uint8_t> image) {
    Reader in{image};
    ScenarioFileHeader header;
    std::memset(&header, 0, sizeof header);
    // A whole header and something of a block after it: what the blocks
    // hold is judged by the reading, which names a damaged one.
    return in.Read(&header, sizeof header) == sizeof header && in.Left() > 0 && IsAcceptedVersion(header.Version);
}

bool IsScenarioFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    uint8_t head[sizeof(ScenarioFileHeader) + sizeof(ScenarioPartBlock)] = {};
    std::size_t n = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        while (n < sizeof head) {
            const ssize_t got = ::read(fd, head + n, sizeof head - n);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            n += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    return n > 0 && IsScenarioImage(std::span<const uint8_t>(head, n));
}
