/*
 * Builds the whole forewarnings window in its constructor. Each remark is a label or group made
 * through the base dialog's AddText and AddGroup under a control id and name, then placed in
 * nested box layouts instead of by rectangle. The UDP group holds three subgroups; the first
 * contains a sender/receiver picture drawn with plain labels. Colours are set only after every
 * control exists, because they find controls by id through Control. OK accepts the dialog.
 */
#include "generator/shell/assistant/fore_warnings.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "generator/resources/assistant_ids.h"

using nv::assistant::kBrown;
using nv::assistant::kNavy;
using nv::assistant::kRed;
using nv::assistant::SetStaticColour;

namespace {

// The window's width in dialog units; its height follows its texts.
constexpr int kWidthDu = 400;

// The column is made with the group as parent, so it becomes the group's layout and is owned by
// it; items in it sit 3 apart.
QVBoxLayout* Column(QGroupBox* group) {
    auto* column = new QVBoxLayout(group);
    column->setSpacing(3);
    return column;
}

}  // namespace

CForeWarnings::CForeWarnings(QWidget* parent)
    : UnitDialog(parent, IDD_FOREWARNINGS, "IDD_FOREWARNINGS", "Netvolley V2 Zentrel - Forewarnings", 0, 0) {
    auto* outer = new QVBoxLayout(this);
    // Both helpers create the control under its id and name with an empty rectangle, so the layout
    // they add it to decides size and place. text returns the label so that a caller can align it.
    // Labels made with id 0 and no name are the fixed parts of the picture.
    auto text = [this](QLayout* into, int id, const char* name, const char* t) {
        QLabel* l = AddText(id, name, t, QRect());
        into->addWidget(l);
        return l;
    };
    auto group = [this](QLayout* into, int id, const char* name, const char* title) {
        QGroupBox* g = AddGroup(id, name, title, QRect());
        into->addWidget(g);
        return g;
    };

    // The introduction sits directly in the outer column, centred, above all the groups.
    text(outer, IDC_FW_WINSOCK, "IDC_FW_WINSOCK",
         "Netvolley V2 uses Microsoft Winsock 2 interface to generate and receive data. As a consequence, Netvolley "
         "V2 behavior depends on:\nthe operating system working mode (version of Windows and service pack), its "
         "TCP/IP stack and the Winsock 2 API")
        ->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    QVBoxLayout* delay = Column(group(outer, IDC_FW_DELAY_GROUP, "IDC_FW_DELAY_GROUP", " Inter Packet Delay Remark "));
    text(delay, IDC_FW_DELAY_TEXT1, "IDC_FW_DELAY_TEXT1",
         "To define values for the inter packet delay, you must consider the timer resolution of the operating system "
         "and the global CPU load.");
    text(delay, IDC_FW_DELAY_TEXT2, "IDC_FW_DELAY_TEXT2",
         "The timer resolution of Netvolley V2 is 1 ms. Netvolley V2 operates in a best effort mode to provide the "
         "inter packet delay requested by the user.");

    QVBoxLayout* echoer = Column(group(outer, IDC_FW_ECHOER_GROUP, "IDC_FW_ECHOER_GROUP", " Echoer Mode Remark "));
    text(echoer, IDC_FW_ECHOER_TEXT, "IDC_FW_ECHOER_TEXT",
         "When the Receiver is configured in Echoer mode (Echoer, Echoer/File or Generator), it is recommanded to use "
         "the most powerful PC of the test bed as Receiver (more CPU is required to send data back).");

    QVBoxLayout* udp = Column(group(outer, IDC_FW_UDP_GROUP, "IDC_FW_UDP_GROUP", " UDP Connection Remarks "));
    text(udp, IDC_FW_UDP_TEXT1, "IDC_FW_UDP_TEXT1",
         "When several UDP connections are running and according to the traffic level and to the system load, "
         "Netvolley V2 could behave particularly due to TCP/IP stack limits and working modes. ");
    text(udp, IDC_FW_UDP_TEXT2, "IDC_FW_UDP_TEXT2",
         "Current release of the Winsock2 API doesn't provide any system limit information to applications such as "
         "Netvolley V2. So, the following situations may occur:");

    // The three UDP subgroups go into the UDP group's column, not the outer one, so they nest
    // under its two texts.
    QVBoxLayout* lost = Column(group(udp, IDC_FW_LOST_GROUP, "IDC_FW_LOST_GROUP",
                                     "Packets Lost - Winsock2 does not transmit all received pakets to Netvolley V2 "
                                     "Receiver"));
    // The picture is one row: the sender box, a middle column with the arrows and the link name,
    // and the receiver box. N, M, P and Q in the boxes are the counts that the text under the row
    // relates.
    auto* picture = new QHBoxLayout;
    lost->addLayout(picture);
    QVBoxLayout* pc1 = Column(group(picture, IDC_FW_PC1_GROUP, "IDC_FW_PC1_GROUP", "Netvolley V2 / PC #1"));
    text(pc1, IDC_FW_PC1_ROLE, "IDC_FW_PC1_ROLE", "SENDER");
    text(pc1, 0, nullptr, "sent packets = N");
    text(pc1, 0, nullptr, "received packets (echoed) = Q");
    auto* link = new QVBoxLayout;
    picture->addLayout(link);
    text(link, 0, nullptr, "------------------------->>>>>")->setAlignment(Qt::AlignHCenter);
    text(link, IDC_FW_UDP_LINK, "IDC_FW_UDP_LINK", "UDP connection")->setAlignment(Qt::AlignHCenter);
    text(link, 0, nullptr, "<<<<<-------------------------")->setAlignment(Qt::AlignHCenter);
    QVBoxLayout* pc2 = Column(group(picture, IDC_FW_PC2_GROUP, "IDC_FW_PC2_GROUP", "Netvolley V2 / PC #2"));
    text(pc2, IDC_FW_PC2_ROLE, "IDC_FW_PC2_ROLE", "RECEIVER (echoer mode)");
    text(pc2, 0, nullptr, "received packets = M");
    text(pc2, 0, nullptr, "sent packets (echoed) = P");
    // For example N = 100 sent, M = 95 received and P = 95 echoed, with Q = 90 seen back by the
    // sender, fits every relation in this text.
    text(lost, IDC_FW_LOST_TEXT, "IDC_FW_LOST_TEXT",
         "The following situation may occur: N > or = M ; M = P ;  Q < or =  P");

    QVBoxLayout* share = Column(group(udp, IDC_FW_SHARE_GROUP, "IDC_FW_SHARE_GROUP",
                                      "UDP Connections Distribution - some connections could be favored"));
    text(share, IDC_FW_SHARE_TEXT1, "IDC_FW_SHARE_TEXT1",
         "When several UDP connections are running together, the TCP/IP stack could favor some connections.");
    text(share, IDC_FW_SHARE_TEXT2, "IDC_FW_SHARE_TEXT2",
         "It has been noticed that the echoed connections are favored. When the Receiver working in Absorber mode, "
         "the connections throughput may decrease to 0 for an undetermined duration.");

    QVBoxLayout* total = Column(group(udp, IDC_FW_TOTAL_GROUP, "IDC_FW_TOTAL_GROUP", "UDP Total Throughput"));
    text(total, IDC_FW_TOTAL_TEXT1, "IDC_FW_TOTAL_TEXT1",
         "The total sending throughput could indicate a higher value than the face value of the physical link "
         "throughput.");
    text(total, IDC_FW_TOTAL_TEXT2, "IDC_FW_TOTAL_TEXT2",
         "When these situations occur, they can be limited by regulating connections throughput according to the "
         "face value of the physical link throughput. ");
    text(total, IDC_FW_REGULATE_TEXT, "IDC_FW_REGULATE_TEXT",
         "To regulate throughput, you can reduce the packet sizes or increase the inter packet delay for the "
         "connections.");
    text(total, IDC_FW_BUFFER_TEXT, "IDC_FW_BUFFER_TEXT",
         "An other way to curb these limits is to configure the buffer size in the \"Configuration/General "
         "Parameters\" menu or to tune the Microsoft TCP/IP stack.");

    auto* row = new QHBoxLayout;
    row->addStretch();
    // OK takes the standard id 1, a fixed size given through du_, and default status. The
    // stretches on both sides centre it in its row.
    QPushButton* ok = AddButton(1, "IDOK", "OK", QRect());
    ok->setFixedSize(du_.Size(50, 14));
    ok->setDefault(true);
    row->addWidget(ok);
    row->addStretch();
    outer->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Text colours: navy for the remarks, the two shades for the titles.
    for (int id = IDC_FW_DELAY_TEXT1; id <= IDC_FW_REGULATE_TEXT; ++id)
        if (QWidget* w = Control(id)) SetStaticColour(w, kNavy);
    // The range loop above works only because the remark ids lie between IDC_FW_DELAY_TEXT1 and
    // IDC_FW_REGULATE_TEXT, and any id in that span with no control yields null and is skipped.
    // This loop and the next have no null check, so each id must name a group created above.
    for (int id : {IDC_FW_LOST_GROUP, IDC_FW_SHARE_GROUP, IDC_FW_TOTAL_GROUP}) SetStaticColour(Control(id), kBrown);
    // The three top-level groups take kRed and the three UDP subgroups kBrown, so nesting shows in
    // the title colour.
    for (int id : {IDC_FW_DELAY_GROUP, IDC_FW_UDP_GROUP, IDC_FW_ECHOER_GROUP}) SetStaticColour(Control(id), kRed);
    // Runs last so that the width is fitted with every text and the button already in the layout.
    nv::FitToWidth(this, du_.X(kWidthDu));
}
