#pragma once
// What one row of the statistics lists shows, decided without pixels: the
// sender and receiver row decisions, the cell texts of the 13 column kinds,
// the address cut of the destination list, the cut of a whole-row text too
// wide for its row, and the colours of the lists.
// The list controls paint what these functions decide.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/colorref.h"

struct CnxRuntime;
struct RxCnxRuntime;

namespace nv {

// Colours of the lists.
inline constexpr COLORREF kStripeEven = Rgb(247, 247, 247);  // rows #01, #03, ...
inline constexpr COLORREF kStripeOdd = Rgb(228, 228, 228);   // rows #02, #04, ...
inline constexpr COLORREF kListNavy = Rgb(0, 0, 128);
inline constexpr COLORREF kListGrey = Rgb(138, 138, 138);
inline constexpr COLORREF kListDarkRed = Rgb(182, 63, 63);
inline constexpr COLORREF kListSeparator = Rgb(202, 202, 202);
inline constexpr COLORREF kListInvalid = Rgb(255, 0, 0);

inline constexpr int kListRows = 16;
inline constexpr int kSenderSlots = 7;
inline constexpr int kReceiverSlots = 5;

// What a row shows: figures slot by slot, one whole-row text (status text,
// blank, the "disabled" text of an Off row), or only the separators.
enum class RowContent { Figures, StatusText, BlankText, DisabledText, SeparatorsOnly };
enum class RowInk { Grey, Navy, DarkRed };

inline COLORREF InkColor(RowInk ink) {
    return ink == RowInk::Grey ? kListGrey : ink == RowInk::Navy ? kListNavy : kListDarkRed;
}

struct SenderRowFacts {
    bool ready = false;        // IsSenderCnxReady of the row
    int32_t state = 0;         // CnxRuntime::State
    bool statusShown = false;  // CnxRuntime::StatusShown (the refusal mark)
    bool wasConnected = false;
    bool clearOnStop = false;
    bool off = false;      // CnxParameters::SenderOff = 1
    bool unitary = true;   // ContextRecord::UnitaryMode
};

struct SenderRowLook {
    RowContent content = RowContent::SeparatorsOnly;
    RowInk ink = RowInk::Grey;
    bool startEnabled = false;  // the row's Start button afterwards
    bool markConnected = false; // WasConnected := 1 and StatusShown := 0
    bool markShown = false;     // StatusShown := 1
};

SenderRowLook DecideSenderRow(const SenderRowFacts& f);

struct ReceiverRowFacts {
    bool receiverStarted = false;  // the receiver page receives
    bool active = false;           // RxCnxRuntime::Active
    bool receiving = false;        // RxCnxRuntime::Receiving
    bool inUse = false;            // RxCnxRuntime::InUse
    int32_t status = 0;            // RxCnxStatus code
    int32_t protocol = 0;
    int32_t statusDetail = 0;      // RxCnxRuntime::StatusDetail
    std::string fileToSend{};      // the row's GeneratorParameters::FileToSend
};

struct ReceiverRowLook {
    RowContent content = RowContent::SeparatorsOnly;  // Figures (navy), StatusText (dark red) or separators
    std::string text;                                 // the status text (Windows-1252)
};

ReceiverRowLook DecideReceiverRow(const ReceiverRowFacts& f);

// "N/A": drawn centred in its slot; every other cell text right-aligned.
inline constexpr const char* kNotAvailable = "N/A";

// Packet counts: "%d p" of the low 32 bits up to 99,999, else "%.1ep".
std::string PacketCountText(uint64_t count);
// Sequence-error sums: "%d" up to 99,999, else "%.2e".
std::string SequenceErrorText(uint64_t sum);

// The cell of column kind k (0..12) of a sender row; "" for -1 and other
// kinds. rttOption: the row's packets carry the packet header (the 0xB1
// prefix of the volume columns). Windows-1252 bytes.
std::string SenderCellText(int kind, int32_t protocol, uint8_t rttOption, const CnxRuntime& r);
std::string ReceiverCellText(int kind, int32_t protocol, int32_t workingMode, uint8_t rttOption,
                             const RxCnxRuntime& r);

// Left edge of a cell text of width t in slot s of slot width w, margin
// pixels left of the slot's end (the lists keep 3, clear of the line).
int CellLeft(const std::string& text, int slot, int slotWidth, int textWidth, int margin);

// An address cut to fit maxWidth: unchanged when it fits, else its first 35
// characters, then fewer, followed by "...", until it fits (or nothing of the
// address is left).
std::string FitAddress(const std::string& address, const std::function<int(const std::string&)>& width,
                       int maxWidth = 180);

// The ellipsis ("\u2026" in Windows-1252) that stands for what a cut text left out.
inline constexpr char kEllipsis[] = "\x85";

// A whole-row text (a status or failure) cut to fit maxWidth, unchanged when
// it fits. A row's text ends with what went wrong, so the cut keeps its end:
// - a text that quotes a file's path ("... file "/data/rx.bin" (Permission
//   denied).": from its first to its last double quote) keeps the reason
//   after the path whole; the path gives up its middle, the ellipsis
//   standing for it, but keeps up to half the room the reason leaves; the
//   words before the path stay whole when they fit beside that, the path
//   taking what they leave; else they give up their start ("...Data file
//   "/home/...rx.bin" (Permission denied).");
// - when even the reason does not fit: the ellipsis and the longest end of
//   the text that fits;
// - a text without a quoted path gives up its end, as any cut text: its
//   longest start that fits, then the ellipsis.
// When nothing fits, the ellipsis alone. Windows-1252 bytes in and out.
std::string FitRowText(const std::string& text, const std::function<int(const std::string&)>& width, int maxWidth);

}  // namespace nv
