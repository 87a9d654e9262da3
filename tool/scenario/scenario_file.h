#pragma once
// Scenario files (".scn"): a header with the results auto-save options, then
// the sender part block and its records, then the receiver part block and its
// records, with nothing before, between or after. The scenario model here is
// what the part windows show; it holds no window.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tool/scenario/scenario_command.h"

inline constexpr uint32_t kScenarioVersionV11 = 0x10000001;  // 624-byte records
inline constexpr uint32_t kScenarioVersionV12 = 0x10000002;  // 868-byte records, older codes
inline constexpr uint32_t kScenarioVersion = 0x10000003;     // current
inline constexpr uint32_t kSenderPartTag = 0x20031106;
inline constexpr uint32_t kReceiverPartTag = 0x20031105;

struct ScenarioFileHeader {
    uint32_t Version;
    int32_t AutoSavePeriod;          // seconds
    uint8_t AutoSave;                // 1 results saved automatically during a run
    uint8_t AutoSaveOneFile;         // 1 both parts into ResultsFile, 0 one file per part
    char ResultsFile[260];
    char SenderResultsFile[260];
    char ReceiverResultsFile[260];
    uint8_t Pad790[2];
};
static_assert(sizeof(ScenarioFileHeader) == 792 && alignof(ScenarioFileHeader) == 4);
static_assert(offsetof(ScenarioFileHeader, Version) == 0);
static_assert(offsetof(ScenarioFileHeader, AutoSavePeriod) == 4);
static_assert(offsetof(ScenarioFileHeader, AutoSave) == 8);
static_assert(offsetof(ScenarioFileHeader, AutoSaveOneFile) == 9);
static_assert(offsetof(ScenarioFileHeader, ResultsFile) == 10);
static_assert(offsetof(ScenarioFileHeader, SenderResultsFile) == 270);
static_assert(offsetof(ScenarioFileHeader, ReceiverResultsFile) == 530);
static_assert(offsetof(ScenarioFileHeader, Pad790) == 790);

struct ScenarioPartBlock {
    uint32_t Version;  // version of the records that follow
    uint32_t PartTag;  // kSenderPartTag or kReceiverPartTag
    int32_t Count;     // records that follow
};
static_assert(sizeof(ScenarioPartBlock) == 12 && alignof(ScenarioPartBlock) == 4);
static_assert(offsetof(ScenarioPartBlock, Version) == 0);
static_assert(offsetof(ScenarioPartBlock, PartTag) == 4);
static_assert(offsetof(ScenarioPartBlock, Count) == 8);

// Results auto-save options that every part keeps. Texts are Windows-1252 bytes.
struct ScenarioResultsOptions {
    int32_t AutoSavePeriod = 0;
    uint8_t AutoSave = 0;
    uint8_t AutoSaveOneFile = 0;
    std::string ResultsFile;
    std::string SenderResultsFile;
    std::string ReceiverResultsFile;

    bool operator==(const ScenarioResultsOptions&) const = default;
};

// One part of a scenario: its command lines in order, the placeholder line
// that ends its list (never stored) and its results options.
struct ScenarioPartModel {
    explicit ScenarioPartModel(uint8_t part);

    uint8_t Part;
    std::vector<std::unique_ptr<ScenarioCommand>> Lines;
    ScenarioCommand Placeholder;
    ScenarioResultsOptions Results;
};

struct ScenarioModel {
    ScenarioPartModel Sender{kSenderPart};
    ScenarioPartModel Receiver{kReceiverPart};
};

enum class ScenarioReadStatus {
    Ok,
    NotAScenario,  // header version not accepted: the scenario gets no lines
    Damaged,       // a part block cannot be read as its part's: no lines
    FileError,     // the file could not be opened or read
};

// The file image of a scenario. The header's options come from the sender
// part and are stored only while its automatic save is on.
std::vector<uint8_t> BuildScenarioImage(const ScenarioModel& model);

// Writes the scenario through a temporary file in the same folder renamed
// over path, so a failed save leaves the old file as it was. On a failure
// error gets a text for the trace and errorNumber the system's error number.
bool WriteScenarioFile(const std::filesystem::path& path, const ScenarioModel& model,
                       std::string* error = nullptr, int* errorNumber = nullptr);

// Fills a new scenario model from a file image or a file. Each part block's
// records are read by its own version word. A block that is not its part's
// (another tag, a version no scenario file has, a negative count, more
// records than the file holds, cut short) makes the whole file Damaged: both
// parts are left empty, so that nothing of it is opened (and saved over it),
// and fault (error for a file) says which block and what is wrong (a sender
// count that puts the receiver block where it does not stand, while it stands
// whole after another number of sender lines, names the sender block and
// its count). A file that ends where a block would begin leaves that part
// empty.
ScenarioReadStatus ReadScenarioFile(std::span<const uint8_t> image, ScenarioModel& model,
                                    std::string* fault = nullptr);
ScenarioReadStatus ReadScenarioFile(const std::filesystem::path& path, ScenarioModel& model,
                                    std::string* error = nullptr);

// The check made before a file is opened as a scenario: a whole header of an
// accepted version with at least one byte after it. What the part blocks hold
// is judged by ReadScenarioFile, which names a damaged block.
bool IsScenarioImage(std::span<const uint8_t> image);
bool IsScenarioFile(const std::filesystem::path& path);
