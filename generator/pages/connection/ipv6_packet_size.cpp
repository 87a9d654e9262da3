/*
 * Offers to lower a sender-side row's packet sizes to kIPv6FullSize when any size the row's size
 * mode uses reaches kIPv4FullSize. There are two paths. With `ask` set, one Yes/No message box is
 * shown per row. Otherwise the four-button CIPv6PacketSizeDlg is shown, and its Yes All or No All
 * answer is kept in globals that settle every later row without showing the dialog. Tests can
 * replace that dialog through SetIPv6SizePrompt.
 */
#include "generator/pages/connection/ipv6_packet_size.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "generator/config/context_record.h"
#include "generator/controls/control_id.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

// Once set, these answer every later non-asking call. Nothing in this file clears them.
uint8_t g_IPv6SizeYesAll = 0;
uint8_t g_IPv6SizeNoAll = 0;
// The dialog constructor reads this for its caption, so it must be set before the dialog is built.
int g_IPv6PromptCnx = 0;

namespace {

constexpr int32_t kSizeFixed = 0;
constexpr int32_t kSizeRandom = 1;
constexpr int32_t kSizeAlternate = 2;
constexpr int32_t kSizeRamp = 3;
// Compared with WorkingMode, not SizeMode: a receiver row in this mode generates traffic too.
constexpr int32_t kGeneratorMode = 4;

// Empty until SetIPv6SizePrompt stores one, and then RunPrompt uses the dialog.
IPv6SizePrompt& Prompt() {
    static IPv6SizePrompt prompt;
    return prompt;
}

// The bound is inclusive: a size equal to kIPv4FullSize counts as too big.
bool TooBig(int32_t size) { return size >= kIPv4FullSize; }

bool Concerned(const CnxParameters& row) {
    const bool side = !row.IsReceiverRow || row.WorkingMode == kGeneratorMode;
    // Rows with AdjustDelay at 0 are never offered the change, whatever their sizes.
    return side && row.Generator.AdjustDelay != 0;
}

// %2.2d pads with zeros: rowIndex 0 gives "#01" and rowIndex 11 gives "#12".
QString Caption(int rowIndex) { return QString::asprintf("Netvolley V2 Zentrel - Connection #%2.2d", rowIndex + 1); }

int RunPrompt() {
    if (Prompt()) return Prompt()();
    CIPv6PacketSizeDlg dlg;
    return dlg.exec();
}

}  // namespace

bool IsIPv6SizeOffered(const CnxParameters& row) {
    if (!Concerned(row)) return false;
    const GeneratorParameters& g = row.Generator;
    // An unknown size mode offers nothing.
    switch (g.SizeMode) {
        case kSizeFixed: return TooBig(g.SizeFixed);
        case kSizeRandom: return TooBig(g.SizeRandomMax);
        case kSizeAlternate: return TooBig(g.SizeAlternateFirst) || TooBig(g.SizeAlternateSecond);
        case kSizeRamp: return TooBig(g.SizeRampMax);
        default: return false;
    }
}

void AcceptIPv6Size(CnxParameters& row) {
    GeneratorParameters& g = row.Generator;
    switch (g.SizeMode) {
        case kSizeFixed: g.SizeFixed = kIPv6FullSize; break;
        case kSizeRandom: g.SizeRandomMax = kIPv6FullSize; break;
        case kSizeRamp: g.SizeRampMax = kIPv6FullSize; break;
        case kSizeAlternate:
            // Only one size is lowered per call. When both alternate sizes are too big, the first
            // is changed and the second stays.
            if (TooBig(g.SizeAlternateFirst)) {
                g.SizeAlternateFirst = kIPv6FullSize;
            } else {
                g.SizeAlternateSecond = kIPv6FullSize;
            }
            break;
        default: break;
    }
}

void ProposeIPv6PacketSize(CnxParameters& row, bool ask, int rowIndex) {
    if (ask) {
        if (!IsIPv6SizeOffered(row)) return;
        nv::MessageRequest box;
        box.title = Caption(rowIndex);
        box.text = nv::FromCp1252(LoadStringText(IDS_IPV6_PACKET_SIZE));
        box.buttons = nv::MessageButtons::YesNo;
        box.icon = nv::MessageIcon::None;
        if (nv::Messages().Show(box) == nv::MessageAnswer::Yes) AcceptIPv6Size(row);
        return;
    }
    // Stored before the checks so that a dialog built below shows this row's number.
    g_IPv6PromptCnx = rowIndex;
    // No All outranks Yes All when both are set.
    if (!IsIPv6SizeOffered(row) || g_IPv6SizeNoAll) return;
    if (g_IPv6SizeYesAll) {
        AcceptIPv6Size(row);
        return;
    }
    switch (RunPrompt()) {
        // The fallthrough makes Yes All also change the current row.
        case CIPv6PacketSizeDlg::kYesAll: g_IPv6SizeYesAll = 1; [[fallthrough]];
        case CIPv6PacketSizeDlg::kYes: AcceptIPv6Size(row); break;
        case CIPv6PacketSizeDlg::kNoAll: g_IPv6SizeNoAll = 1; break;
        // No, or any other result such as the dialog being rejected, leaves the row unchanged.
        default: break;
    }
}

void SetIPv6SizePrompt(IPv6SizePrompt prompt) { Prompt() = std::move(prompt); }

CIPv6PacketSizeDlg::CIPv6PacketSizeDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName("IDD_IPV6_PACKET_SIZE");
    nv::SetCtrlId(this, IDD_IPV6_PACKET_SIZE);
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    setFont(du.font());
    setFixedSize(du.Size(300, 86));
    setWindowTitle(Caption(g_IPv6PromptCnx));
    auto* text1 = new QLabel(
        "The current packet size is 1,460 Bytes. It's the maximum non fragmented packet size for IPv4.\n"
        "To continue to send non fragmented packets with IPv6, the maximum size should be 1,440 Bytes.",
        this);
    text1->setObjectName("IDC_IPV6_SIZE_TEXT1");
    nv::SetCtrlId(text1, IDC_IPV6_SIZE_TEXT1);
    text1->setWordWrap(true);
    text1->setGeometry(du.Rect(7, 7, 286, 34));
    auto* text2 = new QLabel("Would you like Netvolley V2 changes the packet size to 1,440 Bytes ?", this);
    text2->setObjectName("IDC_IPV6_SIZE_TEXT2");
    nv::SetCtrlId(text2, IDC_IPV6_SIZE_TEXT2);
    text2->setGeometry(du.Rect(7, 44, 286, 10));
    struct Button {
        int id;
        const char* text;
        const char* name;
    } buttons[] = {{kYes, "Yes", "IDYES"}, {kYesAll, "Yes All", "IDYES_ALL"}, {kNo, "No", "IDNO"},
                   {kNoAll, "No All", "IDNO_ALL"}};
    // Buttons start at x 34 and sit 60 dialog units apart: 34, 94, 154 and 214. Each is 50 wide,
    // so the last ends at 264 within the 300-wide dialog.
    int x = 34;
    for (const Button& b : buttons) {
        auto* button = new QPushButton(b.text, this);
        button->setObjectName(b.name);
        nv::SetCtrlId(button, b.id);
        button->setGeometry(du.Rect(x, 64, 50, 14));
        const int id = b.id;
        // done(id) ends exec() with the button's id, which ProposeIPv6PacketSize switches on.
        connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
        x += 60;
    }
}

void CIPv6PacketSizeDlg::showEvent(QShowEvent* e) {
    // Recentred on the primary screen every time it is shown, before the base class shows it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->geometry().center());
        move(r.topLeft());
    }
    QDialog::showEvent(e);
}
