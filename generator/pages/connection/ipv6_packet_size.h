#pragma once
// The offer to bring an IPv6 connection's data size down to 1,440 bytes: a
// data size of 1,460 fills an IPv4 packet, but over IPv6 only 1,440 bytes fit
// unfragmented. Either a Yes/No box for one row, or dialog 268 (Yes, Yes All,
// No, No All), which can answer for the rest of the rows of one command.
// GUI thread only.
#include <QDialog>
#include <cstdint>
#include <functional>

struct CnxParameters;

// "Yes All" was answered: later dialog offers are accepted without asking.
extern uint8_t g_IPv6SizeYesAll;
// "No All" was answered: later dialog offers are not made.
extern uint8_t g_IPv6SizeNoAll;
// The row shown in the dialog's caption.
extern int g_IPv6PromptCnx;

inline constexpr int32_t kIPv4FullSize = 1460;
inline constexpr int32_t kIPv6FullSize = 1440;

// The row takes part (a sender row, or a receiver row in the Generator mode,
// whose delay is adjusted to the throughput) and a size in use is 1,460 or more.
bool IsIPv6SizeOffered(const CnxParameters& row);
// Sets the size in use to 1,440 (in the alternated mode the first size when
// it is too big, else the second).
void AcceptIPv6Size(CnxParameters& row);

// The offer for one row: with the Yes/No box when ask is true, else with
// dialog 268.
void ProposeIPv6PacketSize(CnxParameters& row, bool ask, int rowIndex);

// How dialog 268 is run: returns the id of the button pressed (IDYES 6,
// IDNO 7, IDYES_ALL 8, IDNO_ALL 9). The default runs CIPv6PacketSizeDlg
// modally; tests answer without a modal loop. Empty restores the default.
using IPv6SizePrompt = std::function<int()>;
void SetIPv6SizePrompt(IPv6SizePrompt prompt);

// Dialog 268. Only its four buttons close it: no close box, Escape ignored.
class CIPv6PacketSizeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CIPv6PacketSizeDlg(QWidget* parent = nullptr);

    static constexpr int kYes = 6;
    static constexpr int kNo = 7;
    static constexpr int kYesAll = 8;
    static constexpr int kNoAll = 9;

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override {}  // Escape closes nothing
};
