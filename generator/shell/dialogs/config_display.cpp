/*
 * Shows and edits six numeric words of the shared context record (refresh time, sampling period,
 * two echo time-outs and two buffer sizes) plus the unit and counter-representation choices. The
 * constructor builds the groups, loads the record words into range-limited edits, then checks the
 * radios from g_GeneratorUsedUnit and g_ScientificDisplay. OK checks every field in a fixed order
 * and stops at the first one out of range. Only when all pass does it write the changed record
 * words through relaxed atomic_ref, since worker threads read them meanwhile, and then save both
 * choices to the profile and the globals.
 */
#include "generator/shell/dialogs/config_display.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <atomic>

#include "generator/config/context_record.h"
#include "generator/controls/control_id.h"
#include "generator/controls/dialog_parts.h"
#include "generator/controls/group_box.h"
#include "generator/controls/my_edit.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/settings/settings_values.h"
#include "platform/log/trace.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

// Nonzero means the scientific representation, and it starts at 1. The constructor reads it to
// check one of the two radios, and accept stores the new choice before saving it to the profile.
std::atomic<int32_t> g_ScientificDisplay{1};

namespace {

constexpr nv::COLORREF kNavy = 0x800000;
constexpr nv::COLORREF kLabel = 0x404080;

// The value of a field as OK reads it: the decimal number at the start of
// its text, 0 without digits.
int64_t Leading(const CMyEdit* e) {
    return CMyEdit::ParseValue(e->text());
}

// Record words that worker threads read while the dialog writes them.
void Store(uint32_t& word, int64_t value) {
    // Narrows to 32 bits. accept passes only values already checked against the field ranges, the
    // largest being 6553500. Relaxed order keeps each word whole for a reader but orders nothing,
    // so a thread may see a new refresh time with an old sampling period.
    std::atomic_ref<uint32_t>(word).store(static_cast<uint32_t>(value), std::memory_order_relaxed);
}
// Reads a word the same way, both for display and for comparing against what OK would store.
uint32_t Load(uint32_t& word) {
    return std::atomic_ref<uint32_t>(word).load(std::memory_order_relaxed);
}

}  // namespace

// A number field of the dialog: its label, the accepted range and the
// longest text it takes.
struct CConfigDisplay::NumberField {
    // Object name and control id of the edit; labelName and labelId do the same for its label.
    const char* name;
    int id;
    const char* labelName;
    int labelId;
    const char* label;
    // Copied into the edit's m_fMin and m_fMax, which accept reads back as whole numbers for its
    // range check.
    float min;
    float max;
    // The most characters the edit takes, e.g. 2 for a maximum of 60 and 7 for 6553500.
    int maxLength;
};

// receiving may be empty; when it is set and returns true, accept adds a note after a buffer size
// change. BuildLayout must run before LoadValues, which writes into the edits that BuildLayout
// creates.
CConfigDisplay::CConfigDisplay(QWidget* parent, std::function<bool()> receiving)
    : QDialog(parent), receiving_(std::move(receiving)) {
    setObjectName("IDD_CONFIG_DISPLAY");
    nv::SetCtrlId(this, IDD);
    setWindowTitle("Netvolley V2 Zentrel - General Parameters");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    BuildLayout();
    LoadValues();
    decimal_->setChecked(g_GeneratorUsedUnit.load() == 0);
    binary_->setChecked(g_GeneratorUsedUnit.load() != 0);
    scientific_->setChecked(g_ScientificDisplay.load() != 0);
    standard_->setChecked(g_ScientificDisplay.load() == 0);
    cancel_->setFocus();
}

// Precondition: the group's layout is a QGridLayout, cast without a check. The pair goes on a new
// row under whatever is already there, label left and edit right-aligned. The width fits nine '0'
// digits plus 10 pixels, enough for the seven-digit buffer sizes.
CMyEdit* CConfigDisplay::AddField(QWidget* group, const NumberField& f) {
    auto* grid = static_cast<QGridLayout*>(group->layout());
    auto* label = new QLabel(f.label, group);
    label->setObjectName(f.labelName);
    nv::SetCtrlId(label, f.labelId);
    nv::controls::SetTextColour(label, kLabel);
    auto* field = new CMyEdit(group);
    field->setObjectName(f.name);
    nv::SetCtrlId(field, f.id);
    field->m_bFilterOn = 1;
    field->m_bKeyFilter = 1;
    field->m_bIntegerField = 1;
    field->m_bBeepAndRed = 1;
    field->m_fMin = f.min;
    field->m_fMax = f.max;
    field->setMaxLength(f.maxLength);
    field->setFixedWidth(field->fontMetrics().horizontalAdvance('0') * 9 + 10);
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1, Qt::AlignRight);
    return field;
}

// Builds five groups top to bottom. Each numeric group is a two-column grid whose explanatory
// texts span both columns, and the fields are added after them in reading order.
void CConfigDisplay::BuildLayout() {
    auto* outer = new QVBoxLayout(this);

    auto* timing = nv::controls::ColouredGroup(
        "IDC_GROUP_REFRESH", "Refresh Time and Throughput Sampling Period", kNavy, true, this);
    auto* timingGrid = new QGridLayout(timing);
    timingGrid->addWidget(
        nv::controls::WrappedText(
            "The refresh time parameter defines the frequency of statistics updates on Netvolley V2. "
            "This parameter also applies to statistics exportation processes.",
            timing),
        0, 0, 1, 2);
    // Rows follow call order. The text at row 0 puts this field on the next row, and the second
    // text below uses rowCount to go under it.
    refresh_ = AddField(
        timing, {"IDC_REFRESH_TIME", IDC_REFRESH_TIME, "IDC_REFRESH_TIME_LABEL", IDC_REFRESH_TIME_LABEL, "Refresh Time (1 to 60 seconds)", 1, 60, 2});
    timingGrid->addWidget(
        nv::controls::WrappedText(
            "The throughput sampling period defines the number of seconds of traffic needed to calculate the "
            "throughput.",
            timing),
        timingGrid->rowCount(), 0, 1, 2);
    sampling_ = AddField(timing, {"IDC_SAMPLING_PERIOD", IDC_SAMPLING_PERIOD, "IDC_SAMPLING_PERIOD_LABEL", IDC_SAMPLING_PERIOD_LABEL,
                                  "Throughput Sampling Period (1 to 60 seconds)", 1, 60, 2});
    outer->addWidget(timing);

    auto* echo = nv::controls::ColouredGroup("IDC_GROUP_TIMEOUT", "TCP and UDP received Data Timeout", kNavy,
                                             true, this);
    auto* echoGrid = new QGridLayout(echo);
    echoGrid->addWidget(
        nv::controls::WrappedText(
            "These parameters are for the Sender Part only. When there is no more data to be sent, Netvolley "
            "V2 "
            "continues to receive data until the timeout expires. Then the connection is released. When the "
            "timeout is 0, the connection is stopped as soon as there is no more data to be sent.",
            echo),
        0, 0, 1, 2);
    tcpTimeout_ = AddField(echo, {"IDC_TCP_ECHO_TIMEOUT", IDC_TCP_ECHO_TIMEOUT, "IDC_TCP_ECHO_TIMEOUT_LABEL", IDC_TCP_ECHO_TIMEOUT_LABEL,
                                  "Timeout for TCP Packets echoed (1 to 9,999 ms)", 1, 9999, 4});
    udpTimeout_ = AddField(echo, {"IDC_UDP_ECHO_TIMEOUT", IDC_UDP_ECHO_TIMEOUT, "IDC_UDP_ECHO_TIMEOUT_LABEL", IDC_UDP_ECHO_TIMEOUT_LABEL,
                                  "Timeout for UDP Packets echoed (1 to 9,999 ms)", 1, 9999, 4});
    outer->addWidget(echo);

    auto* buffers = nv::controls::ColouredGroup(
        "IDC_GROUP_BUFFERS", "Netvolley V2 Buffer Size (S0_RCVBUF and SO_SNDBUF)", kNavy, true, this);
    auto* bufferGrid = new QGridLayout(buffers);
    bufferGrid->addWidget(nv::controls::WrappedText("The buffers used by Netvolley V2 to dialog with the "
                                                    "Winsock API influence the throughput performance "
                                                    "for high speed network. The better performance may be "
                                                    "reached with a high buffer size. Change in one "
                                                    "of these sizes concerns the new connections only.",
                                                    buffers),
                          0, 0, 1, 2);
    // Receive starts at 1024 but transmit at 0, which is why accept treats a transmit text that
    // reads as 0 specially.
    receiveBuffer_ = AddField(buffers, {"IDC_RECEIVE_BUFFER", IDC_RECEIVE_BUFFER, "IDC_RECEIVE_BUFFER_LABEL", IDC_RECEIVE_BUFFER_LABEL,
                                        "Receive Buffer Size (1,024 to 6,553,500 bytes)", 1024, 6553500, 7});
    transmitBuffer_ = AddField(buffers, {"IDC_TRANSMIT_BUFFER", IDC_TRANSMIT_BUFFER, "IDC_TRANSMIT_BUFFER_LABEL", IDC_TRANSMIT_BUFFER_LABEL,
                                         "Transmit Buffer Size (0 to 6,553,500 bytes)", 0, 6553500, 7});
    outer->addWidget(buffers);

    auto* units =
        nv::controls::ColouredGroup("IDC_GROUP_UNITS", "Netvolley V2 Measurement Units", kNavy, true, this);
    auto* unitsBox = new QVBoxLayout(units);
    unitsBox->addWidget(nv::controls::WrappedText(
        "Choose one of the unit below (defined by IEEE Std 260.1-2004)  to use with the volume "
        "and throughput statistics.",
        units));
    decimal_ = new QRadioButton(
        "Use kilobyte (kB) and kilobit per second (kb/s) where 1 kB:=1,000 bytes and 1kb/s:= 1,000 bits/s",
        units);
    decimal_->setObjectName("IDC_DECIMAL_UNITS");
    binary_ = new QRadioButton(
        "Use kibibyte (KiB) and kibibit per second (Kib/s) where 1 KiB:=1,024 bytes and 1Kib/s:= 1,024 "
        "bits/s",
        units);
    binary_->setObjectName("IDC_BINARY_UNITS");
    // Each pair has its own QButtonGroup, so choosing a unit never unchecks a counter choice, and
    // the reverse.
    auto* unitGroup = new QButtonGroup(units);
    unitGroup->addButton(decimal_);
    unitGroup->addButton(binary_);
    unitsBox->addWidget(decimal_);
    unitsBox->addWidget(binary_);
    outer->addWidget(units);

    auto* counters =
        nv::controls::ColouredGroup("IDC_GROUP_COUNTERS", "Netvolley V2 Counters", kNavy, true, this);
    auto* countersBox = new QVBoxLayout(counters);
    countersBox->addWidget(nv::controls::WrappedText(
        "For counters greater than 1^7, choose one of the 2 representations between "
        "Scientific i.e. 1.2e7 or Standard i.e. 1,245,678",
        counters));
    scientific_ = new QRadioButton("Use Scientific Representation of counters e.g. 1.2e7", counters);
    scientific_->setObjectName("IDC_SCIENTIFIC");
    standard_ = new QRadioButton("Use Standard Representation of counters e.g. 1,245,678", counters);
    standard_->setObjectName("IDC_STANDARD");
    auto* counterGroup = new QButtonGroup(counters);
    counterGroup->addButton(scientific_);
    counterGroup->addButton(standard_);
    countersBox->addWidget(scientific_);
    countersBox->addWidget(standard_);
    outer->addWidget(counters);
    for (QRadioButton* r : {decimal_, binary_, scientific_, standard_})
        nv::controls::SetTextColour(r, kLabel);

    // OkCancelRow fills ok_ and cancel_. Both must be set before the connects below and before the
    // constructor gives cancel_ the focus.
    outer->addLayout(nv::controls::OkCancelRow(this, &ok_, &cancel_));
    connect(ok_, &QPushButton::clicked, this, &CConfigDisplay::accept);
    connect(cancel_, &QPushButton::clicked, this, &CConfigDisplay::reject);
    // Numeric ids for the radios, groups and buttons; the edits and their labels received theirs
    // in AddField.
    nv::AttachCtrlIds(this, {{"IDC_DECIMAL_UNITS", IDC_DECIMAL_UNITS},
                                       {"IDC_BINARY_UNITS", IDC_BINARY_UNITS},
                                       {"IDC_SCIENTIFIC", IDC_SCIENTIFIC},
                                       {"IDC_STANDARD", IDC_STANDARD},
                                       {"IDC_GROUP_REFRESH", IDC_GROUP_REFRESH},
                                       {"IDC_GROUP_TIMEOUT", IDC_GROUP_TIMEOUT},
                                       {"IDC_GROUP_BUFFERS", IDC_GROUP_BUFFERS},
                                       {"IDC_GROUP_UNITS", IDC_GROUP_UNITS},
                                       {"IDC_GROUP_COUNTERS", IDC_GROUP_COUNTERS},
                                       {"IDOK", IDOK},
                                       {"IDCANCEL", IDCANCEL}});
    nv::FitToWidth(this, 680);
}

// Maps a field's control id to its edit; any other id, label ids included, gives null.
CMyEdit* CConfigDisplay::Field(int id) const {
    switch (id) {
        case IDC_REFRESH_TIME:
            return refresh_;
        case IDC_SAMPLING_PERIOD:
            return sampling_;
        case IDC_TCP_ECHO_TIMEOUT:
            return tcpTimeout_;
        case IDC_UDP_ECHO_TIMEOUT:
            return udpTimeout_;
        case IDC_RECEIVE_BUFFER:
            return receiveBuffer_;
        case IDC_TRANSMIT_BUFFER:
            return transmitBuffer_;
        default:
            return nullptr;
    }
}

void CConfigDisplay::LoadValues() {
    // Each value whole, also one longer than may be typed: a stored value
    // the field refuses (a context can hold a time-out of 4294967295) is
    // shown as it is and red, never cut to one the field would take.
    receiveBuffer_->ShowValue(Load(g_Context.ReceiveBufferSize));
    transmitBuffer_->ShowValue(Load(g_Context.SendBufferSize));
    refresh_->ShowValue(Load(g_Context.RefreshTime));
    sampling_->ShowValue(Load(g_Context.SamplingPeriod));
    tcpTimeout_->ShowValue(Load(g_Context.TcpEchoTimeout));
    udpTimeout_->ShowValue(Load(g_Context.UdpEchoTimeout));
    for (CMyEdit* field : {refresh_, sampling_, tcpTimeout_, udpTimeout_, receiveBuffer_, transmitBuffer_})
        field->EnableWindow(true);  // judged as shown: a refused one is red, and OK grey
}

// Nothing is written until all six fields pass, so a refusal leaves the record untouched and the
// dialog open. For example, refresh "75" reads as 75, which is above the maximum of 60. String 115
// is shown, the text is selected and focused, and the later fields are not checked.
void CConfigDisplay::accept() {
    // In the order OK reads them, each with its refusal; the ranges are the
    // fields' own.
    struct Check {
        CMyEdit* field;
        int refusal;
    } checks[] = {
        {refresh_, 115},    {sampling_, 116},      {tcpTimeout_, 117},
        {udpTimeout_, 118}, {receiveBuffer_, 122}, {transmitBuffer_, 123},
    };
    // values follows the order of checks: 0 to 3 are the timing words, 4 and 5 the receive and
    // transmit buffers.
    int64_t values[6];
    for (int k = 0; k < 6; ++k) {
        const Check& c = checks[k];
        int64_t v = Leading(c.field);
        // The transmit buffer accepts 0 only when typed as "0".
        if (c.field == transmitBuffer_ && v == 0 && c.field->text() != "0") v = -1;
        // The float limits convert exactly, since 6553500 lies well inside the range of whole
        // numbers a float holds. Transmit cases: "0" gives 0 and passes, while "" or "00" read as
        // 0 but differ from "0", become -1 and are refused with 123.
        if (v < static_cast<int64_t>(c.field->m_fMin) || v > static_cast<int64_t>(c.field->m_fMax)) {
            nv::MessageRequest r;
            r.title = nv::ProgramTitle();
            r.text = nv::FromCp1252(LoadStringText(c.refusal));
            r.icon = nv::MessageIcon::Error;
            r.owner = this;
            nv::Messages().Show(r);
            c.field->selectAll();
            c.field->setFocus();
            return;
        }
        values[k] = v;
    }
    // Both buffer words are stored together when either one differs. Note 226 appears only on a
    // real change, and only when receiving_ exists and returns true.
    if (values[4] != Load(g_Context.ReceiveBufferSize) || values[5] != Load(g_Context.SendBufferSize)) {
        Store(g_Context.ReceiveBufferSize, values[4]);
        Store(g_Context.SendBufferSize, values[5]);
        if (receiving_ && receiving_()) {
            nv::MessageRequest r;
            r.title = nv::ProgramTitle();
            r.text = nv::FromCp1252(LoadStringText(226));
            r.icon = nv::MessageIcon::Information;
            r.owner = this;
            nv::Messages().Show(r);
        }
    }
    // The four timing words likewise go in together when any one differs, so OK on an unchanged
    // dialog writes no record word.
    if (values[0] != Load(g_Context.RefreshTime) || values[1] != Load(g_Context.SamplingPeriod) ||
        values[2] != Load(g_Context.TcpEchoTimeout) || values[3] != Load(g_Context.UdpEchoTimeout)) {
        Store(g_Context.RefreshTime, values[0]);
        Store(g_Context.SamplingPeriod, values[1]);
        Store(g_Context.TcpEchoTimeout, values[2]);
        Store(g_Context.UdpEchoTimeout, values[3]);
    }
    // Both choices are saved on every OK, changed or not. A failed profile write is only traced;
    // SetUsedUnit and the global still take the new choice, so it holds for this session.
    const nv::Profile profile("Korvex", "NetvolleyV2Zentrel");
    const int32_t unit = binary_->isChecked() ? 1 : 0;
    if (!profile.WriteInt("Settings", "UsedUnit", unit))
        WriteTrace(TRACE_ERROR, "NetVo:Can't write UsedUnit");
    SetUsedUnit(unit);
    // Stored before the profile write, which reads the global back for its value.
    g_ScientificDisplay.store(scientific_->isChecked() ? 1 : 0);
    if (!profile.WriteInt("Settings", "ScientificDisplay", g_ScientificDisplay.load()))
        WriteTrace(TRACE_ERROR, "NetVo:Can't write ScientificDisplay");
    QDialog::accept();
}
