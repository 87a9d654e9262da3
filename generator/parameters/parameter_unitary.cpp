/*
 * Edits the generator parameters of one connection row, sender or receiver, in a modal dialog. The
 * constructor builds every control, registering each one that has a positive id in controls_. It
 * then copies the row's GeneratorParameters into m_Working and shows them. From then on every
 * handler writes m_Working and calls UpdateOkButton, whose verdict, combined with g_InvalidFields,
 * enables or greys OK. The kFields table drives field setup, text parsing and loading; nothing
 * reaches g_Context until OnOK copies m_Working back whole.
 */
#include "generator/parameters/parameter_unitary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cstring>

#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/fields/invalid_fields.h"
#include "generator/controls/my_edit.h"
#include "generator/format/law_description.h"
#include "generator/format/value_text.h"
#include "generator/parameters/dialog_hooks.h"
#include "generator/parameters/law_editor.h"
#include "generator/parameters/law_lists.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/settings/settings_values.h"
#include "platform/text/file_name.h"
#include "platform/text/fixed_text.h"
#include "platform/text/user_file.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"
#include "platform/ui/storable_text.h"

// Cleared when a dialog opens and set by OnCancel. CheckDigitsOnly stays silent while it is set,
// so the focus loss caused by closing brings no message.
uint8_t g_UnitaryCancelling = 0;

namespace {

using GP = GeneratorParameters;
// Decides a field's base, range and length, and how its text becomes a value.
enum class Kind { Packets, Fill, Size, Delay, Dscp, Ttl, Loop, Idle, Mean, Rate };

struct FieldDef {
    int id;
    const char* name;
    Kind kind;
    // The GeneratorParameters member the field writes. It is null for Packets, whose unsigned
    // PacketsNumber is handled by name.
    int32_t GP::*value;
};

// The masked fields in loading order.
const FieldDef kFields[] = {
    {IDC_UNI_PACKETS_NUMBER, "IDC_UNI_PACKETS_NUMBER", Kind::Packets, nullptr},
    {IDC_UNI_FILL_FIXED, "IDC_UNI_FILL_FIXED", Kind::Fill, &GP::FillFixed},
    {IDC_UNI_FILL_RANDOM_MIN, "IDC_UNI_FILL_RANDOM_MIN", Kind::Fill, &GP::FillRandomMin},
    {IDC_UNI_FILL_RANDOM_MAX, "IDC_UNI_FILL_RANDOM_MAX", Kind::Fill, &GP::FillRandomMax},
    {IDC_UNI_FILL_ALTERNATE_1, "IDC_UNI_FILL_ALTERNATE_1", Kind::Fill, &GP::FillAlternateFirst},
    {IDC_UNI_FILL_ALTERNATE_2, "IDC_UNI_FILL_ALTERNATE_2", Kind::Fill, &GP::FillAlternateSecond},
    {IDC_UNI_FILL_RAMP_FROM, "IDC_UNI_FILL_RAMP_FROM", Kind::Fill, &GP::FillRampFrom},
    {IDC_UNI_FILL_RAMP_TO, "IDC_UNI_FILL_RAMP_TO", Kind::Fill, &GP::FillRampTo},
    {IDC_UNI_FILL_RAMP_STEP, "IDC_UNI_FILL_RAMP_STEP", Kind::Fill, &GP::FillRampStep},
    {IDC_UNI_SIZE_FIXED, "IDC_UNI_SIZE_FIXED", Kind::Size, &GP::SizeFixed},
    {IDC_UNI_SIZE_RANDOM_MIN, "IDC_UNI_SIZE_RANDOM_MIN", Kind::Size, &GP::SizeRandomMin},
    {IDC_UNI_SIZE_RANDOM_MAX, "IDC_UNI_SIZE_RANDOM_MAX", Kind::Size, &GP::SizeRandomMax},
    {IDC_UNI_SIZE_ALTERNATE_1, "IDC_UNI_SIZE_ALTERNATE_1", Kind::Size, &GP::SizeAlternateFirst},
    {IDC_UNI_SIZE_ALTERNATE_2, "IDC_UNI_SIZE_ALTERNATE_2", Kind::Size, &GP::SizeAlternateSecond},
    {IDC_UNI_SIZE_RAMP_MIN, "IDC_UNI_SIZE_RAMP_MIN", Kind::Size, &GP::SizeRampMin},
    {IDC_UNI_SIZE_RAMP_MAX, "IDC_UNI_SIZE_RAMP_MAX", Kind::Size, &GP::SizeRampMax},
    {IDC_UNI_SIZE_RAMP_STEP, "IDC_UNI_SIZE_RAMP_STEP", Kind::Size, &GP::SizeRampStep},
    {IDC_UNI_DELAY_FIXED, "IDC_UNI_DELAY_FIXED", Kind::Delay, &GP::DelayFixed},
    {IDC_UNI_DELAY_RANDOM_MIN, "IDC_UNI_DELAY_RANDOM_MIN", Kind::Delay, &GP::DelayRandomMin},
    {IDC_UNI_DELAY_RANDOM_MAX, "IDC_UNI_DELAY_RANDOM_MAX", Kind::Delay, &GP::DelayRandomMax},
    {IDC_UNI_DELAY_ALTERNATE_1, "IDC_UNI_DELAY_ALTERNATE_1", Kind::Delay, &GP::DelayAlternateFirst},
    {IDC_UNI_DELAY_ALTERNATE_2, "IDC_UNI_DELAY_ALTERNATE_2", Kind::Delay, &GP::DelayAlternateSecond},
    {IDC_UNI_DELAY_RAMP_MIN, "IDC_UNI_DELAY_RAMP_MIN", Kind::Delay, &GP::DelayRampMin},
    {IDC_UNI_DELAY_RAMP_MAX, "IDC_UNI_DELAY_RAMP_MAX", Kind::Delay, &GP::DelayRampMax},
    {IDC_UNI_DELAY_RAMP_STEP, "IDC_UNI_DELAY_RAMP_STEP", Kind::Delay, &GP::DelayRampStep},
    {IDC_UNI_DSCP, "IDC_UNI_DSCP", Kind::Dscp, &GP::Dscp},
    {IDC_UNI_TTL, "IDC_UNI_TTL", Kind::Ttl, &GP::Ttl},
    {IDC_UNI_LOOP_COUNT, "IDC_UNI_LOOP_COUNT", Kind::Loop, &GP::LoopCount},
    {IDC_UNI_IDLE_TIME, "IDC_UNI_IDLE_TIME", Kind::Idle, &GP::LoopIdleSeconds},
    {IDC_UNI_MEAN_KBPS, "IDC_UNI_MEAN_KBPS", Kind::Mean, &GP::MeanThroughputKbps},
    {IDC_UNI_PACKETS_PER_SECOND, "IDC_UNI_PACKETS_PER_SECOND", Kind::Rate, &GP::PacketsPerSecond},
};

// Linear search over kFields; returns null for any id not in the table, and every caller returns
// or skips on null.
const FieldDef* DefOf(int id) {
    for (const auto& d : kFields)
        if (d.id == id) return &d;
    return nullptr;
}

// The value fields of each mode of the fill (0), size (1) and delay (2)
// groups; 0 ends a row.
constexpr int kModeFields[3][4][3] = {
    {{IDC_UNI_FILL_FIXED}, {IDC_UNI_FILL_RANDOM_MIN, IDC_UNI_FILL_RANDOM_MAX},
     {IDC_UNI_FILL_ALTERNATE_1, IDC_UNI_FILL_ALTERNATE_2},
     {IDC_UNI_FILL_RAMP_FROM, IDC_UNI_FILL_RAMP_TO, IDC_UNI_FILL_RAMP_STEP}},
    {{IDC_UNI_SIZE_FIXED}, {IDC_UNI_SIZE_RANDOM_MIN, IDC_UNI_SIZE_RANDOM_MAX},
     {IDC_UNI_SIZE_ALTERNATE_1, IDC_UNI_SIZE_ALTERNATE_2},
     {IDC_UNI_SIZE_RAMP_MIN, IDC_UNI_SIZE_RAMP_MAX, IDC_UNI_SIZE_RAMP_STEP}},
    {{IDC_UNI_DELAY_FIXED}, {IDC_UNI_DELAY_RANDOM_MIN, IDC_UNI_DELAY_RANDOM_MAX},
     {IDC_UNI_DELAY_ALTERNATE_1, IDC_UNI_DELAY_ALTERNATE_2},
     {IDC_UNI_DELAY_RAMP_MIN, IDC_UNI_DELAY_RAMP_MAX, IDC_UNI_DELAY_RAMP_STEP}},
};
// Radio ids per group and mode; 0 ends a row, so only the delay group has a fifth radio, the law
// mode.
constexpr int kModeRadios[3][5] = {
    {IDC_UNI_FILL_FIXED_RADIO, IDC_UNI_FILL_RANDOM_RADIO, IDC_UNI_FILL_ALTERNATE_RADIO, IDC_UNI_FILL_RAMP_RADIO, 0},
    {IDC_UNI_SIZE_FIXED_RADIO, IDC_UNI_SIZE_RANDOM_RADIO, IDC_UNI_SIZE_ALTERNATE_RADIO, IDC_UNI_SIZE_RAMP_RADIO, 0},
    {IDC_UNI_DELAY_FIXED_RADIO, IDC_UNI_DELAY_RANDOM_RADIO, IDC_UNI_DELAY_ALTERNATE_RADIO, IDC_UNI_DELAY_RAMP_RADIO,
     IDC_UNI_DELAY_LAW_RADIO},
};
constexpr const char* kModeRadioNames[3][5] = {
    {"IDC_UNI_FILL_FIXED_RADIO", "IDC_UNI_FILL_RANDOM_RADIO", "IDC_UNI_FILL_ALTERNATE_RADIO",
     "IDC_UNI_FILL_RAMP_RADIO", nullptr},
    {"IDC_UNI_SIZE_FIXED_RADIO", "IDC_UNI_SIZE_RANDOM_RADIO", "IDC_UNI_SIZE_ALTERNATE_RADIO",
     "IDC_UNI_SIZE_RAMP_RADIO", nullptr},
    {"IDC_UNI_DELAY_FIXED_RADIO", "IDC_UNI_DELAY_RANDOM_RADIO", "IDC_UNI_DELAY_ALTERNATE_RADIO",
     "IDC_UNI_DELAY_RAMP_RADIO", "IDC_UNI_DELAY_LAW_RADIO"},
};
// The delay group's fifth mode: a law chosen from delayLaws_ instead of value fields.
constexpr int kModeLaw = 4;

constexpr nv::COLORREF kNavy = nv::Rgb(0, 0, 128);
constexpr nv::COLORREF kBrown = nv::Rgb(128, 64, 64);
// Controls whose text CreateControls recolours; an id with no registered control is skipped.
const int kNavyIds[] = {1762, 1846, 15752, 15782, 15792, 15802, 15822, 15832, 15842, 15843, 15844, 15872};
const int kBrownIds[] = {2013, 15322, 15332, 15342, 15812, 15813, 15862};

const nv::DialogUnits& Du() {
    return nv::DialogUnits::Window();
}

// True for an empty text too, which is why callers test emptiness separately where it matters.
bool AllDigits(const QString& t) {
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The decimal value of a text; leading digits when it holds others, saturated.
int32_t DecimalValue(const QString& t) {
    const int64_t v = CMyEdit::ParseValue(t);
    // Example: a parsed 5,000,000,000 becomes 2147483647, so a long typed number never wraps to a
    // negative value.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A hexadecimal number as a stored value shows it, a minus allowed.
bool HexNumber(const QString& t) {
    // Example: "-1A" and "ff" pass, while "-", "" and "1G" do not.
    const QStringView digits = QStringView(t).mid(t.startsWith(u'-') ? 1 : 0);
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// Only the low byte is printed, as two uppercase digits: -1 shows as FF and 5 as 05.
QString Hex2(int32_t v) { return QString::asprintf("%2.2X", static_cast<unsigned>(v) & 0xFFu); }

QString Formatted(int stringId, const QString& arg = {}) {
    // Each %s in the string-table text is replaced by arg. A null arg (the default) returns the
    // text untouched, while an empty but non-null arg removes the %s.
    QString text = QString::fromLatin1(LoadStringText(stringId));
    return arg.isNull() ? text : text.replace(QStringLiteral("%s"), arg);
}

}  // namespace

// ---------------------------------------------------------------- controls

CParameterUnitary::CParameterUnitary(int cnxIndex, bool sender, QWidget* parent)
    : QDialog(parent), cnx_(std::clamp(cnxIndex, 0, nv::kCnxCount - 1)), sender_(sender ? 1 : 0) {
    // The row index was clamped into 0..kCnxCount-1 above, so it always names a real row; sender
    // chooses SenderCnx or ReceiverCnx.
    setObjectName(QStringLiteral("IDD_PARAMETER_UNITARY"));
    nv::SetCtrlId(this, IDD_PARAMETER_UNITARY);
    setFont(Du().font());
    setFixedSize(Du().Size(535, 348));
    setModal(true);
    CreateControls();
    // Opening.
    g_UnitaryCancelling = 0;
    // Loading follows CreateControls because it reaches every control through controls_.
    // UpdateOkButton and ApplyDscpRules then run on the loaded values.
    LoadGeneratorParameters();
    UpdateOkButton();
    ApplyDscpRules();
    // %2.2d shows the 1-based connection number on two digits: index 4 gives #05.
    setWindowTitle(QString::asprintf(sender_ ? "Netvolley V2 Zentrel - Traffic Generator Parameters for the Unitary "
                                               "Mode (connection #%2.2d)"
                                             : "Netvolley V2 Zentrel - Traffic Generator Parameters for the Generator "
                                               "Mode (connection #%2.2d)",
                                     cnx_ + 1));
}

CParameterUnitary::~CParameterUnitary() = default;

// Returns null for an id never registered; Place registers only ids above 0.
QWidget* CParameterUnitary::Control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// qobject_cast returns null both for a missing control and for one that is not a CMyEdit.
CMyEdit* CParameterUnitary::Field(int id) const { return qobject_cast<CMyEdit*>(Control(id)); }

namespace {

template <class W>
W* Place(W* w, const char* name, int id, QRect r, std::map<int, QWidget*>& controls) {
    w->setObjectName(QString::fromLatin1(name));
    if (id > 0) {
        nv::SetCtrlId(w, id);
        controls[id] = w;
    }
    w->setGeometry(r);
    return w;
}

}  // namespace

// The three steps come first, since SetUpFields and ConnectFields look up fields in controls_ that
// the steps register. The buttons, colours, setup and signals follow.
void CParameterUnitary::CreateControls() {
    CreateStep1();
    CreateStep2();
    CreateStep3();
    ok_ = Place(new QPushButton(QStringLiteral("OK"), this), "IDOK", IDOK, Du().Rect(368, 330, 50, 14), controls_);
    ok_->setDefault(true);
    auto* cancel = Place(new QPushButton(QStringLiteral("Cancel"), this), "IDCANCEL", IDCANCEL,
                         Du().Rect(422, 330, 50, 14), controls_);
    auto* help = Place(new QPushButton(QStringLiteral("Help"), this), "IDC_UNI_HELP", IDC_UNI_HELP,
                       Du().Rect(476, 330, 50, 14), controls_);
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });
    // Watching OK's enabled changes lets eventFilter undo any enabling while the rules or a
    // refused field say no.
    ok_->installEventFilter(this);
    for (int id : kNavyIds)
        if (QWidget* w = Control(id)) {
            QPalette p = w->palette();
            p.setColor(QPalette::WindowText, nv::ToQColor(kNavy));
            w->setPalette(p);
        }
    for (int id : kBrownIds)
        if (QWidget* w = Control(id)) {
            QPalette p = w->palette();
            p.setColor(QPalette::WindowText, nv::ToQColor(kBrown));
            w->setPalette(p);
        }
    SetUpFields();
    ConnectFields();
}

namespace {

// One group's geometry in dialog units plus its texts; rows are 13 units apart, starting at y.
struct ModeLayout {
    int x, y;        // the first radio
    int radioWidth;  // radio column
    int labelWidth, fieldWidth;
    const char* labels[4][3];
    const char* radioTexts[4];
    const char* group;  // what tells the three groups' like fields apart
};

}  // namespace

// A mode's field named for a screen reader by its mode and its label, with
// its group: "Randomized min, Data Size" (the three groups have the same
// modes and labels).
static QString ModeFieldName(const ModeLayout& l, int mode, const char* label) {
    QString name = QString::fromLatin1(l.radioTexts[mode]);
    if (label) name += QLatin1Char(' ') + QString::fromLatin1(label);
    return name + QStringLiteral(", ") + QString::fromLatin1(l.group);
}

// A radio per mode and its labelled value fields, one row each.
static void BuildModeRows(QWidget* dlg, int group, const ModeLayout& l, QButtonGroup* radios,
                          std::map<int, QWidget*>& controls) {
    // Rows sit at 13-unit steps: the fill group's mode 2 is at 73 + 26 = 99.
    for (int mode = 0; mode < 4; ++mode) {
        const int y = l.y + mode * 13;
        auto* r = Place(new QRadioButton(QString::fromLatin1(l.radioTexts[mode]), dlg), kModeRadioNames[group][mode],
                        kModeRadios[group][mode], Du().Rect(l.x, y, l.radioWidth, 10), controls);
        // The button's id in the group is the mode number, which the idClicked handlers store as
        // FillMode, SizeMode or DelayMode.
        radios->addButton(r, mode);
        int x = l.x + l.radioWidth;
        for (int f = 0; f < 3 && kModeFields[group][mode][f] != 0; ++f) {
            const char* label = l.labels[mode][f];
            // The fixed mode has no label, so its field sits right after the radio.
            if (label) {
                auto* lab = new QLabel(QString::fromLatin1(label), dlg);
                // Labels longer than four characters get 10 units more: "value-1" takes labelWidth
                // + 10 while "min" takes labelWidth. The next item starts 2 units after.
                const int width = std::strlen(label) > 4 ? l.labelWidth + 10 : l.labelWidth;
                lab->setGeometry(Du().Rect(x, y + 1, width, 9));
                lab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                x += width + 2;
            }
            const int id = kModeFields[group][mode][f];
            // DefOf finds every id here, since each id in kModeFields is also in kFields.
            Place(new CMyEdit(dlg), DefOf(id)->name, id, Du().Rect(x, y, l.fieldWidth, 11), controls)
                ->setAccessibleName(ModeFieldName(l, mode, label));
            x += l.fieldWidth + 2;
        }
    }
}

void CParameterUnitary::CreateStep1() {
    auto& c = controls_;
    Place(new QGroupBox(QStringLiteral("Step1: Select the traffic generator type"), this), "IDC_UNI_STEP1",
          IDC_UNI_STEP1, Du().Rect(4, 2, 527, 128), c);
    auto* intro =
        new QLabel(QStringLiteral("First select the traffic generator which is going to be used on this connection."), this);
    intro->setGeometry(Du().Rect(10, 11, 515, 9));
    auto* types = new QButtonGroup(this);
    types->addButton(Place(new QRadioButton(QStringLiteral("Packets Generator"), this), "IDC_UNI_TYPE_PACKETS",
                           IDC_UNI_TYPE_PACKETS, Du().Rect(10, 21, 100, 10), c));
    types->addButton(Place(new QRadioButton(QStringLiteral("Mathematical Law"), this), "IDC_UNI_TYPE_LAW",
                           IDC_UNI_TYPE_LAW, Du().Rect(240, 21, 100, 10), c));
    types->addButton(Place(new QRadioButton(QStringLiteral("File to send"), this), "IDC_UNI_TYPE_FILE",
                           IDC_UNI_TYPE_FILE, Du().Rect(368, 21, 100, 10), c));
    // The lookups are cast back to the class just created under that id.
    connect(static_cast<QRadioButton*>(Control(IDC_UNI_TYPE_PACKETS)), &QRadioButton::clicked, this,
            [this] { OnTypePackets(); });
    connect(static_cast<QRadioButton*>(Control(IDC_UNI_TYPE_LAW)), &QRadioButton::clicked, this,
            [this] { OnTypeLaw(); });
    connect(static_cast<QRadioButton*>(Control(IDC_UNI_TYPE_FILE)), &QRadioButton::clicked, this,
            [this] { OnTypeFile(); });

    // Packets generator.
    Place(new QGroupBox(QStringLiteral("Packets Generator Parameters"), this), "IDC_UNI_PACKETS_GROUP",
          IDC_UNI_PACKETS_GROUP, Du().Rect(10, 32, 226, 95), c);
    Place(new QLabel(QStringLiteral("Packets number (0 to 99,999,999)"), this), "IDC_UNI_PACKETS_LABEL",
          IDC_UNI_PACKETS_LABEL, Du().Rect(16, 43, 122, 9), c);
    Place(new CMyEdit(this), "IDC_UNI_PACKETS_NUMBER", IDC_UNI_PACKETS_NUMBER, Du().Rect(140, 42, 42, 11), c);
    Place(new QLabel(QStringLiteral("(0 = infinite value)"), this), "IDC_UNI_PACKETS_INFINITE",
          IDC_UNI_PACKETS_INFINITE, Du().Rect(140, 54, 80, 9), c);
    Place(new QGroupBox(QStringLiteral("Packet Contents (00 to FF hexa byte)"), this), "IDC_UNI_FILL_GROUP",
          IDC_UNI_FILL_GROUP, Du().Rect(16, 63, 214, 62), c);
    auto* fill = new QButtonGroup(this);
    BuildModeRows(this, 0,
                  {20, 73, 92, 16, 14, {{nullptr}, {"min", "max"}, {"value-1", "value-2"}, {"min", "max", "step"}},
                   {"Fixed", "Randomized", "Alternated", "Increasing / Decreasing"}, "Packet Contents"},
                  fill, c);
    // A fill-mode click stores the mode, re-enables the group so only that mode's fields are
    // editable, and rejudges OK.
    connect(fill, &QButtonGroup::idClicked, this, [this](int mode) {
        m_Working.FillMode = mode;
        EnablePacketGroup(true);
        UpdateOkButton();
    });

    // Mathematical law.
    Place(new QGroupBox(QStringLiteral("Law: Data volume to send"), this), "IDC_UNI_LAW_GROUP", IDC_UNI_LAW_GROUP,
          Du().Rect(240, 32, 124, 95), c);
    volumeLaws_ = Place(new QComboBox(this), "IDC_UNI_VOLUME_LAW", IDC_UNI_VOLUME_LAW, Du().Rect(246, 43, 84, 12), c);
    volumeLaws_->setAccessibleName(QStringLiteral("Data volume law"));
    Place(new QPushButton(QStringLiteral("Edit ..."), this), "IDC_UNI_EDIT_LAWS", IDC_UNI_EDIT_LAWS,
          Du().Rect(246, 57, 44, 13), c);
    auto* desc = Place(new QLabel(this), "IDC_UNI_VOLUME_LAW_TEXT", IDC_UNI_VOLUME_LAW_TEXT,
                       Du().Rect(246, 74, 114, 48), c);
    desc->setTextFormat(Qt::PlainText);
    desc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    desc->setWordWrap(true);
    connect(volumeLaws_, &QComboBox::currentIndexChanged, this, [this] { OnVolumeLawChange(); });
    connect(static_cast<QPushButton*>(Control(IDC_UNI_EDIT_LAWS)), &QPushButton::clicked, this,
            [this] { OnEditVolumeLaws(); });

    // File to send.
    Place(new QGroupBox(QStringLiteral("Filename"), this), "IDC_UNI_FILE_GROUP", IDC_UNI_FILE_GROUP,
          Du().Rect(368, 32, 159, 95), c);
    fileName_ = Place(new QLineEdit(this), "IDC_UNI_FILE_NAME", IDC_UNI_FILE_NAME, Du().Rect(374, 43, 104, 11), c);
    fileName_->setAlignment(Qt::AlignRight);
    // 259 matches the limit that OnBrowse's overflow message names.
    fileName_->setMaxLength(259);
    nv::KeepStorable(fileName_);
    // Filtered for its focus loss, which shows the name from its end.
    fileName_->installEventFilter(this);
    Place(new QPushButton(QStringLiteral("Browse"), this), "IDC_UNI_BROWSE", IDC_UNI_BROWSE,
          Du().Rect(482, 42, 40, 13), c);
    Place(new QLabel(QStringLiteral("Loop counter (1 to 99)"), this), "IDC_UNI_LOOP_LABEL", IDC_UNI_LOOP_LABEL,
          Du().Rect(374, 62, 90, 9), c);
    Place(new CMyEdit(this), "IDC_UNI_LOOP_COUNT", IDC_UNI_LOOP_COUNT, Du().Rect(470, 61, 20, 11), c);
    Place(new QLabel(QStringLiteral("Idle time between\neach loop (0 to 99 s)"), this), "IDC_UNI_IDLE_LABEL",
          IDC_UNI_IDLE_LABEL, Du().Rect(374, 76, 90, 18), c);
    Control(IDC_UNI_IDLE_LABEL)->setAccessibleName(QStringLiteral("Idle time between each loop (0 to 99 s)"));
    Place(new CMyEdit(this), "IDC_UNI_IDLE_TIME", IDC_UNI_IDLE_TIME, Du().Rect(470, 79, 20, 11), c);
    connect(static_cast<QPushButton*>(Control(IDC_UNI_BROWSE)), &QPushButton::clicked, this, [this] { OnBrowse(); });
    // A text that RecordFileName rejects leaves FileToSend unchanged, so the working copy keeps
    // its last storable name while the field shows the typed one.
    connect(fileName_, &QLineEdit::textChanged, this, [this](const QString& text) {
        std::string name;
        if (nv::RecordFileName(text.toStdString(), sizeof m_Working.FileToSend, name))
            nv::CopyToField(m_Working.FileToSend, name);
        UpdateOkButton();
    });
}

void CParameterUnitary::CreateStep2() {
    auto& c = controls_;
    Place(new QGroupBox(QStringLiteral("Step2: Specify data size and packets parameters"), this), "IDC_UNI_STEP2",
          IDC_UNI_STEP2, Du().Rect(4, 132, 527, 140), c);
    auto* intro = new QLabel(QStringLiteral("In this step, define data size and packets parameters as well as the delay "
                                            "between each sent packet or specify values for some IP header fields."),
                             this);
    intro->setWordWrap(true);
    intro->setGeometry(Du().Rect(10, 141, 515, 18));
    Place(new QGroupBox(QStringLiteral("Data Size (1 to 65,535 bytes)"), this), "IDC_UNI_SIZE_GROUP",
          IDC_UNI_SIZE_GROUP, Du().Rect(8, 160, 218, 108), c);
    auto* sizes = new QButtonGroup(this);
    BuildModeRows(this, 1,
                  // Labels as narrow as the delays' so that the step field
                  // stays inside the group's frame.
                  {12, 172, 90, 15, 22, {{nullptr}, {"min", "max"}, {"size-1", "size-2"}, {"min", "max", "step"}},
                   {"Fixed", "Randomized", "Alternated", "Increasing / Decreasing"}, "Data Size"},
                  sizes, c);
    connect(sizes, &QButtonGroup::idClicked, this, [this](int mode) {
        m_Working.SizeMode = mode;
        EnableSizeGroup(true);
        UpdateOkButton();
    });
    Place(new QGroupBox(QStringLiteral("Inter Packet Delay (0 to 9,999 ms)"), this), "IDC_UNI_DELAY_GROUP",
          IDC_UNI_DELAY_GROUP, Du().Rect(230, 160, 214, 108), c);
    auto* delays = new QButtonGroup(this);
    BuildModeRows(this, 2,
                  {234, 172, 90, 15, 20, {{nullptr}, {"min", "max"}, {"value-1", "value-2"}, {"min", "max", "step"}},
                   {"Fixed", "Randomized", "Alternated", "Increasing / Decreasing"}, "Inter Packet Delay"},
                  delays, c);
    // Added by hand with id kModeLaw, since BuildModeRows builds only the four value modes.
    auto* lawRadio = Place(new QRadioButton(QStringLiteral("Mathematical\nLaw"), this), "IDC_UNI_DELAY_LAW_RADIO",
                           IDC_UNI_DELAY_LAW_RADIO, Du().Rect(234, 223, 60, 18), c);
    lawRadio->setAccessibleName(QStringLiteral("Mathematical Law"));
    delays->addButton(lawRadio, kModeLaw);
    delayLaws_ = Place(new QComboBox(this), "IDC_UNI_DELAY_LAW", IDC_UNI_DELAY_LAW, Du().Rect(296, 226, 96, 12), c);
    delayLaws_->setAccessibleName(QStringLiteral("Inter packet delay law"));
    // Editable, but typed text is never inserted, so the list keeps only the table's laws.
    delayLaws_->setEditable(true);
    delayLaws_->setInsertPolicy(QComboBox::NoInsert);
    Place(new QPushButton(QStringLiteral("Edit..."), this), "IDC_UNI_EDIT_DELAY_LAWS", IDC_UNI_EDIT_DELAY_LAWS,
          Du().Rect(396, 224, 40, 13), c);
    auto* warn = new QLabel(QStringLiteral("(See FOREWARNINGS menu please)"), this);
    warn->setGeometry(Du().Rect(234, 250, 150, 9));
    // Same as the fill group: store the mode, enable only its fields, rejudge OK.
    connect(delays, &QButtonGroup::idClicked, this, [this](int mode) {
        m_Working.DelayMode = mode;
        EnableDelayGroup(true);
        UpdateOkButton();
    });
    connect(delayLaws_, &QComboBox::currentIndexChanged, this, [this] { OnDelayLawChange(); });
    connect(static_cast<QPushButton*>(Control(IDC_UNI_EDIT_DELAY_LAWS)), &QPushButton::clicked, this,
            [this] { OnEditDelayLaws(); });

    Place(new QGroupBox(QStringLiteral("RTT Option"), this), "IDC_UNI_RTT_GROUP", IDC_UNI_RTT_GROUP,
          Du().Rect(448, 160, 80, 24), c);
    auto* rtt = new QButtonGroup(this);
    rtt->addButton(Place(new QRadioButton(QStringLiteral("Yes"), this), "IDC_UNI_RTT_YES", IDC_UNI_RTT_YES,
                         Du().Rect(454, 170, 30, 10), c));
    rtt->addButton(Place(new QRadioButton(QStringLiteral("No"), this), "IDC_UNI_RTT_NO", IDC_UNI_RTT_NO,
                         Du().Rect(490, 170, 30, 10), c));
    connect(static_cast<QRadioButton*>(Control(IDC_UNI_RTT_YES)), &QRadioButton::clicked, this,
            [this] { OnRttYes(); });
    connect(static_cast<QRadioButton*>(Control(IDC_UNI_RTT_NO)), &QRadioButton::clicked, this, [this] { OnRttNo(); });
    Place(new QGroupBox(QStringLiteral("DSCP (1 hexa byte)"), this), "IDC_UNI_DSCP_GROUP", IDC_UNI_DSCP_GROUP,
          Du().Rect(448, 186, 80, 40), c);
    static_cast<QLabel*>(Place(new QLabel(QStringLiteral("Value (0x00 to 0x3F)"), this), "IDC_UNI_DSCP_LABEL", IDC_UNI_DSCP_LABEL,
          Du().Rect(452, 195, 74, 16), c))->setWordWrap(true);
    Place(new CMyEdit(this), "IDC_UNI_DSCP", IDC_UNI_DSCP, Du().Rect(452, 212, 20, 11), c)
        ->setAccessibleName(QStringLiteral("DSCP Value (0x00 to 0x3F)"));
    Place(new QGroupBox(QStringLiteral("Time To Live (TTL)"), this), "IDC_UNI_TTL_GROUP", IDC_UNI_TTL_GROUP,
          Du().Rect(448, 228, 80, 40), c);
    Place(new QLabel(QStringLiteral("Value"), this), "IDC_UNI_TTL_LABEL", IDC_UNI_TTL_LABEL,
          Du().Rect(454, 239, 40, 9), c);
    Place(new CMyEdit(this), "IDC_UNI_TTL", IDC_UNI_TTL, Du().Rect(454, 251, 20, 11), c)
        ->setAccessibleName(QStringLiteral("Time To Live (TTL) Value"));
}

void CParameterUnitary::CreateStep3() {
    auto& c = controls_;
    Place(new QGroupBox(QStringLiteral("Step 3 (Optional): Enable a throughput limit"), this), "IDC_UNI_STEP3",
          IDC_UNI_STEP3, Du().Rect(4, 273, 527, 54), c);
    Place(new QLabel(QStringLiteral("When one of these two options is selected, Netvolley V2 generates the traffic "
                                    "with best effort to respect the throughput chosen."),
                     this),
          "IDC_UNI_STEP3_TEXT", IDC_UNI_STEP3_TEXT, Du().Rect(10, 282, 515, 9), c);
    Place(new QGroupBox(QStringLiteral("Mean Throughput (8 to 999,999 kb/s)"), this), "IDC_UNI_MEAN_GROUP",
          IDC_UNI_MEAN_GROUP, Du().Rect(8, 292, 330, 33), c);
    Place(new QCheckBox(QStringLiteral("Use value"), this), "IDC_UNI_USE_MEAN", IDC_UNI_USE_MEAN,
          Du().Rect(14, 304, 54, 10), c);
    Place(new CMyEdit(this), "IDC_UNI_MEAN_KBPS", IDC_UNI_MEAN_KBPS, Du().Rect(70, 303, 34, 11), c)
        ->setAccessibleName(QStringLiteral("Mean Throughput value in kb/s (8 to 999,999)"));
    auto* adjust = new QButtonGroup(this);
    adjust->addButton(
        Place(new QRadioButton(QStringLiteral("Inter Packet Delay adjusted by Netvolley V2 automatically "), this),
              "IDC_UNI_ADJUST_DELAY", IDC_UNI_ADJUST_DELAY, Du().Rect(108, 301, 226, 10), c));
    adjust->addButton(
        Place(new QRadioButton(QStringLiteral("TCP or UDP Data Size adjusted by Netvolley V2 automatically"), this),
              "IDC_UNI_ADJUST_SIZE", IDC_UNI_ADJUST_SIZE, Du().Rect(108, 312, 226, 10), c));
    Place(new QGroupBox(QStringLiteral("Mean Throughput (1 to 99,999 Pkts/s )"), this), "IDC_UNI_RATE_GROUP",
          IDC_UNI_RATE_GROUP, Du().Rect(342, 292, 185, 33), c);
    Place(new QCheckBox(QStringLiteral("Use value (except for TCP connection)"), this), "IDC_UNI_USE_RATE",
          IDC_UNI_USE_RATE, Du().Rect(346, 305, 144, 10), c);
    Place(new CMyEdit(this), "IDC_UNI_PACKETS_PER_SECOND", IDC_UNI_PACKETS_PER_SECOND, Du().Rect(492, 304, 30, 11),
          c)
        ->setAccessibleName(QStringLiteral("Mean Throughput value in Pkts/s (1 to 99,999)"));
    // Their state, however it changed (a click, Space, a screen reader's
    // toggle action), sets what they enable.
    connect(static_cast<QCheckBox*>(Control(IDC_UNI_USE_MEAN)), &QCheckBox::toggled, this,
            [this](bool on) { OnUseMeanThroughput(on); });
    connect(static_cast<QCheckBox*>(Control(IDC_UNI_USE_RATE)), &QCheckBox::toggled, this,
            [this](bool on) { OnUsePacketRate(on); });
    // Each radio stores AdjustDelay; ApplyMeanThroughputOption then decides which of the size and
    // delay groups stays editable.
    connect(static_cast<QRadioButton*>(Control(IDC_UNI_ADJUST_DELAY)), &QRadioButton::clicked, this,
            [this] { OnAdjust(true); });
    connect(static_cast<QRadioButton*>(Control(IDC_UNI_ADJUST_SIZE)), &QRadioButton::clicked, this,
            [this] { OnAdjust(false); });
}

// ------------------------------------------------------------------ fields

void CParameterUnitary::SetUpFields() {
    // Every kFields control gets the key filter and red-on-error. Fill, DSCP and TTL are hex
    // bytes; the rest are integers.
    for (const auto& d : kFields) {
        CMyEdit* e = Field(d.id);
        e->m_bFilterOn = 1;
        e->m_bKeyFilter = 1;
        e->m_bBeepAndRed = 1;
        const bool hex = d.kind == Kind::Fill || d.kind == Kind::Dscp || d.kind == Kind::Ttl;
        e->m_bHexField = hex ? 1 : 0;
        e->m_bIntegerField = hex ? 0 : 1;
        // Loop, idle, fill, DSCP and TTL keep the default length of 2, so "99" or "FF" is their
        // longest text.
        int lo = -1, hi = -1, len = 2;
        switch (d.kind) {
            case Kind::Packets: lo = 0, hi = 99999999, len = 8; break;
            case Kind::Size: lo = 1, hi = 65535, len = 5; break;
            case Kind::Delay: lo = 0, hi = 9999, len = 4; break;
            case Kind::Loop: lo = 1, hi = 99; break;
            case Kind::Idle: lo = 0, hi = 99; break;
            // The dialog's own rules (messages 167 and 198) put a value below
            // the minimum right; the field never holds OK back for it.
            // Judged for what cannot be typed (a stored value beyond the
            // digits, a minus): the dialog's rules put a low one right.
            case Kind::Mean: lo = 0, hi = 999999, len = 6; break;
            case Kind::Rate: lo = 0, hi = 99999, len = 5; break;
            case Kind::Fill:
            case Kind::Ttl: lo = 0x00, hi = 0xFF; break;
            case Kind::Dscp: lo = 0x00, hi = 0x3F; break;
            default: break;
        }
        // Every limit up to 999,999 converts to float exactly.
        e->m_fMin = static_cast<float>(lo);
        e->m_fMax = static_cast<float>(hi);
        // A float holds no 99,999,999: the exact limit judges and is told.
        if (d.kind == Kind::Packets) e->m_nIntMax = hi;
        // The dialog's rules take 8 kb/s and 1 packet/s at least.
        if (d.kind == Kind::Mean) e->m_fToldMin = 8;
        if (d.kind == Kind::Rate) e->m_fToldMin = 1;
        e->setMaxLength(len);
        // Filtered for focus loss, which eventFilter turns into the field's own handling followed
        // by OnFieldLeft.
        e->installEventFilter(this);
    }
}

// Connected before loading, so the values LoadGeneratorParameters shows also run through
// OnFieldText into m_Working.
void CParameterUnitary::ConnectFields() {
    for (const auto& d : kFields) {
        CMyEdit* e = Field(d.id);
        connect(e, &QLineEdit::textChanged, this, [this, e] { OnFieldText(e); });
    }
}

// Sets every size field's range: low to 65507 for UDP, low to 65535 otherwise. The ramp step is
// the exception, with a minimum of 1 whatever low is. Example: with low 15, a fixed size of 10 is
// out of range but a step of 10 is not.
void CParameterUnitary::SetSizeBounds(int low) {
    const float high = protocol_ == nv::kProtocolUdp ? 65507.f : 65535.f;
    for (int g = 0; g < 4; ++g)
        for (int id : kModeFields[1][g]) {
            if (id == 0) continue;
            CMyEdit* e = Field(id);
            e->m_fMax = high;
            e->m_fMin = id == IDC_UNI_SIZE_RAMP_STEP ? 1.f : static_cast<float>(low);
        }
}

// Text to value, on every change of a field's text.
void CParameterUnitary::OnFieldText(CMyEdit* field) {
    // Ids outside kFields give null and are ignored.
    const FieldDef* d = DefOf(nv::CtrlId(field));
    if (!d) return;
    const QString text = field->text();
    switch (d->kind) {
        case Kind::Fill:
        case Kind::Dscp:
        case Kind::Ttl:
            // The parsed byte is stored as it comes; the rules treat a negative value as refused.
            m_Working.*(d->value) = ParseHexByte(text.toStdString());
            break;
        case Kind::Size:
            // An empty size stores -1, which SizeRulesAccept refuses because every size must
            // exceed its low bound.
            m_Working.*(d->value) = text.isEmpty() ? -1 : DecimalValue(text);
            break;
        case Kind::Delay:
            // Any non-digit stores -1 and greys OK at once without running the rules. The
            // digits-only message waits until the field is left.
            if (!text.isEmpty() && !AllDigits(text)) {
                m_Working.*(d->value) = -1;
                SetOk(false);
                return;
            }
            m_Working.*(d->value) = text.isEmpty() ? -1 : DecimalValue(text);
            break;
        case Kind::Packets:
            if (!text.isEmpty() && !AllDigits(text)) {
                SetOk(false);
                return;
            }
            // Empty becomes 0xFFFFFFFF, which UpdateOkButton reads as int32 -1 and refuses. A
            // non-digit text keeps the last value but greys OK.
            m_Working.PacketsNumber = text.isEmpty() ? 0xFFFFFFFFu : static_cast<uint32_t>(DecimalValue(text));
            break;
        case Kind::Loop:
        case Kind::Idle:
            TakeLoopValue(field, static_cast<int>(d->kind));
            break;
        case Kind::Mean:
        // The throughputs are taken only when the field is left or on OK, so typing in them
        // neither writes m_Working nor rejudges OK.
        case Kind::Rate:
            return;
    }
    UpdateOkButton();
}

bool CParameterUnitary::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ok_ && event->type() == QEvent::EnabledChange) {
        // OK stands only while the rules accept and no field is refused,
        // whichever of the two last switched it.
        if (ok_->isEnabled() && (!rulesAccept_ || g_InvalidFields.AnyInvalid(this))) ok_->setEnabled(false);
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        auto* fe = static_cast<QFocusEvent*>(event);
        // Focus lost to a deactivated window or an opening popup is passed on untouched, because
        // the user has not left the field.
        if (fe->reason() == Qt::ActiveWindowFocusReason || fe->reason() == Qt::PopupFocusReason) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        // A corrected loop text is rewritten before the field judges it.
        if (auto* field = qobject_cast<CMyEdit*>(w)) {
            const FieldDef* d = DefOf(nv::CtrlId(field));
            if (d && (d->kind == Kind::Loop || d->kind == Kind::Idle)) TakeLoopValue(field, static_cast<int>(d->kind));
        }
        // The field's own handling first, then the dialog's. A mean throughput
        // left for OK is checked by OK itself, so that the click goes on.
        static_cast<QObject*>(w)->event(event);
        if (auto* field = qobject_cast<CMyEdit*>(w)) {
            // Going from the mean throughput straight to OK skips OnFieldLeft's message box, which
            // would otherwise swallow the click. OnOK then runs the same check itself.
            if (QApplication::focusWidget() == ok_ && field == Field(IDC_UNI_MEAN_KBPS)) return true;
            OnFieldLeft(field);
        } else if (w == fileName_ && !fileName_->text().isEmpty()) {
            // Once left, the file name is shown from its end, where the file's own name is.
            fileName_->setCursorPosition(fileName_->text().size() - 1);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The loop counter and idle time take their value at once; the text they
// correct is rewritten when the field is not being typed in, else once left.
void CParameterUnitary::TakeLoopValue(CMyEdit* field, int kind) {
    // Example: an idle text of "00" parses to 0 but is not "0", so it is refused, set to 0 and,
    // once the focus has moved, rewritten as "0". A loop text of "0" becomes 1. An empty text
    // takes the fallback silently and is not rewritten.
    const QString text = field->text();
    const bool loop = kind == static_cast<int>(Kind::Loop);
    int32_t& value = loop ? m_Working.LoopCount : m_Working.LoopIdleSeconds;
    const int32_t fallback = loop ? 1 : 0;
    if (text.isEmpty()) {
        value = fallback;
        return;
    }
    value = DecimalValue(text);
    const bool refused = loop ? value <= 0 : (value < 0 || (value == 0 && text != QStringLiteral("0")));
    if (!refused) return;
    value = fallback;
    // While the field has focus only the value is corrected. eventFilter calls this again on focus
    // loss, when the focus test passes and the text is rewritten.
    if (QApplication::focusWidget() != field) field->setText(QString::number(fallback));
}

// Runs after the field has handled its own focus loss; each kind gets its own check or message.
void CParameterUnitary::OnFieldLeft(CMyEdit* field) {
    const FieldDef* d = DefOf(nv::CtrlId(field));
    if (!d) return;
    // A refused separator or paste leaves the text as the user had it.
    if (field->SeparatorRefused()) {
        UpdateOkButton();
        return;
    }
    switch (d->kind) {

        case Kind::Fill:
            // A byte typed short gets its two digits, a text that is no
            // number FF; a stored number the field refuses stays as shown.
            if (m_Working.*(d->value) >= 0 || !HexNumber(field->text())) field->setText(Hex2(m_Working.*(d->value)));
            UpdateOkButton();
            break;
        case Kind::Size: UpdateOkButton(); break;
        case Kind::Delay: CheckDigitsOnly(field); break;
        // Anything but digits brings message 168 and puts focus back. An empty text passes here,
        // since AllDigits is true for it.
        case Kind::Packets:
            if (!AllDigits(field->text())) {
                nv::ShowMessage(Formatted(168), nv::MessageIcon::Error, nv::MessageButtons::Ok, this);
                field->setFocus();
            }
            break;
        case Kind::Mean: OnMeanThroughputKillFocus(); break;
        case Kind::Rate: OnPacketRateKillFocus(); break;
        default: break;
    }
}

// Stays silent while cancelling, so closing over a bad delay shows no message; OK is rejudged
// either way.
void CParameterUnitary::CheckDigitsOnly(CMyEdit* field) {
    if (!AllDigits(field->text()) && !g_UnitaryCancelling) {
        nv::ShowMessage(Formatted(169), nv::MessageIcon::Error, nv::MessageButtons::Ok, this);
        field->setFocus();
    }
    UpdateOkButton();
}

// Acts only while the mean throughput is in use. A value under 8 kb/s (empty counts as 0) brings
// message 167 and is set to 8 in both m_Working and the field, with focus kept there. Example: "5"
// becomes "8".
void CParameterUnitary::OnMeanThroughputKillFocus() {
    if (!m_Working.UseMeanThroughput) return;
    CMyEdit* f = Field(IDC_UNI_MEAN_KBPS);
    const int32_t v = f->text().isEmpty() ? 0 : DecimalValue(f->text());
    if (v >= 8) {
        m_Working.MeanThroughputKbps = v;
        return;
    }
    nv::ShowMessage(Formatted(167), nv::MessageIcon::Error, nv::MessageButtons::Ok, this);
    m_Working.MeanThroughputKbps = 8;
    f->setText(QStringLiteral("8"));
    f->selectAll();
    f->setFocus();
}

// Same as the mean throughput, with message 198 and a floor of 1 packet/s: "0" or empty becomes
// "1".
void CParameterUnitary::OnPacketRateKillFocus() {
    if (!m_Working.UsePacketRate) return;
    CMyEdit* f = Field(IDC_UNI_PACKETS_PER_SECOND);
    const int32_t v = f->text().isEmpty() ? 0 : DecimalValue(f->text());
    if (v >= 1) {
        m_Working.PacketsPerSecond = v;
        return;
    }
    nv::ShowMessage(Formatted(198), nv::MessageIcon::Error, nv::MessageButtons::Ok, this);
    m_Working.PacketsPerSecond = 1;
    f->setText(QStringLiteral("1"));
    f->selectAll();
    f->setFocus();
}

// ----------------------------------------------------------------- loading

void CParameterUnitary::LoadGeneratorParameters() {
    // The whole GeneratorParameters struct is copied byte for byte here, and back the same way in
    // OnOK.
    const CnxParameters& row = sender_ ? g_Context.SenderCnx[cnx_] : g_Context.ReceiverCnx[cnx_];
    std::memcpy(&m_Working, &row.Generator, sizeof m_Working);
    protocol_ = row.Protocol;
    ipv6_ = row.IsIPv6;
    // CurrentUsedUnit chooses the Kib/s or the kb/s title; setProperty works because QGroupBox
    // exposes title as a property.
    Control(IDC_UNI_MEAN_GROUP)->setProperty("title", nv::CurrentUsedUnit() != 0
                                                          ? QStringLiteral("Mean Throughput (8 to 999,999 Kib/s)")
                                                          : QStringLiteral("Mean Throughput (8 to 999,999 kb/s)"));
    static_cast<QGroupBox*>(Control(IDC_UNI_SIZE_GROUP))
        ->setTitle(protocol_ == nv::kProtocolUdp   ? QStringLiteral("UDP Data Size (1 to 65507 bytes)")
                   : protocol_ == nv::kProtocolTcp ? QStringLiteral("TCP Data Size (1 to 65535 bytes)")
                                                   : QStringLiteral("SCTP Data Size (1 to 65535 bytes)"));
    // Bounds start at 1; OnRttYes or OnRttNo, called below from the stored RttOption, sets the
    // final ones.
    SetSizeBounds(1);
    // A copy: the text handlers write the working copy while it is shown.
    const GeneratorParameters stored = m_Working;
    // Every value shown as stored, whole: one its field refuses shows red.
    Field(IDC_UNI_PACKETS_NUMBER)->ShowValue(stored.PacketsNumber);
    for (const auto& d : kFields) {
        if (d.kind == Kind::Fill || d.kind == Kind::Dscp) Field(d.id)->ShowHexValue(stored.*(d.value));
        if (d.kind == Kind::Size || d.kind == Kind::Delay) Field(d.id)->ShowValue(stored.*(d.value));
    }
    // The type handlers set GeneratorType, check the radio and enable only that type's group. Any
    // type other than packets or file is treated as a law.
    CheckTypeRadio(stored.GeneratorType);
    // Both groups are enabled first, so the options and protocol rules below decide which of them
    // gets greyed.
    EnableSizeGroup(true);
    EnableDelayGroup(true);
    fileName_->setText(nv::FromCp1252Field(stored.FileToSend, sizeof stored.FileToSend));
    if (!fileName_->text().isEmpty()) fileName_->setCursorPosition(fileName_->text().size() - 1);
    if (stored.RttOption)
        OnRttYes();
    else
        OnRttNo();
    Field(IDC_UNI_MEAN_KBPS)->ShowValue(stored.MeanThroughputKbps);
    m_Working.MeanThroughputKbps = stored.MeanThroughputKbps;
    static_cast<QRadioButton*>(Control(stored.AdjustDelay ? IDC_UNI_ADJUST_DELAY : IDC_UNI_ADJUST_SIZE))
        ->setChecked(true);
    {
        // Shown as stored, not taken as the user's choice.
        const QSignalBlocker mean(Control(IDC_UNI_USE_MEAN));
        static_cast<QCheckBox*>(Control(IDC_UNI_USE_MEAN))->setChecked(stored.UseMeanThroughput != 0);
    }
    Field(IDC_UNI_PACKETS_PER_SECOND)->ShowValue(stored.PacketsPerSecond);
    m_Working.PacketsPerSecond = stored.PacketsPerSecond;
    {
        const QSignalBlocker rate(Control(IDC_UNI_USE_RATE));
        static_cast<QCheckBox*>(Control(IDC_UNI_USE_RATE))->setChecked(stored.UsePacketRate != 0);
    }
    // Runs again after ApplyMeanThroughputOption below, so the packet-rate state is the one that
    // stands.
    ApplyPacketRateOption();
    FillLawLists();
    Field(IDC_UNI_TTL)->ShowHexValue(stored.Ttl);
    {
        // Shown as stored: the loop fields put a typed value right, not a
        // stored one (which a start refuses when out of range).
        const QSignalBlocker loop(Field(IDC_UNI_LOOP_COUNT)), idle(Field(IDC_UNI_IDLE_TIME));
        Field(IDC_UNI_LOOP_COUNT)->ShowValue(stored.LoopCount);
        Field(IDC_UNI_IDLE_TIME)->ShowValue(stored.LoopIdleSeconds);
    }
    ApplyMeanThroughputOption();
    ApplyPacketRateOption();
    // Protocol rules come last so they override what the options enabled; for TCP the packet rate
    // is always off.
    ApplyRowRules();
    // Each field in use judged as shown: a stored value it refuses is red
    // from the start, and OK grey.
    for (const auto& d : kFields)
        if (Field(d.id)->isEnabled()) Field(d.id)->EnableWindow(true);
}

void CParameterUnitary::CheckTypeRadio(int type) {
    if (type == GENERATOR_PACKETS)
        OnTypePackets();
    else if (type == GENERATOR_FILE)
        OnTypeFile();
    else
        OnTypeLaw();
}

// For TCP with mean throughput on, the adjusted quantity is greyed: AdjustDelay set leaves size
// editable and greys delay, otherwise the reverse.
void CParameterUnitary::ApplyRowRules() {
    if (protocol_ == nv::kProtocolTcp) {
        if (m_Working.UseMeanThroughput) {
            EnableSizeGroup(m_Working.AdjustDelay != 0);
            EnableDelayGroup(m_Working.AdjustDelay == 0);
        } else {
            EnableSizeGroup(true);
            EnableDelayGroup(true);
        }
        EnablePacketRate(false);
        Control(IDC_UNI_USE_RATE)->setEnabled(false);
        Control(IDC_UNI_RATE_GROUP)->setEnabled(false);
    }
    // The ICMP texts and limits apply to sending rows only.
    if (sender_ && protocol_ == nv::kProtocolIcmp) ApplyIcmpTexts();
}

// IPv6 greys DSCP and retitles TTL as Hop Limit; IPv4 enables DSCP. SetHopLimitLabel may still
// grey DSCP for ICMP or SCTP senders.
void CParameterUnitary::ApplyDscpRules() {
    if (ipv6_) {
        EnableDscp(false);
        SetHopLimitLabel(true);
    } else {
        // Marking needs no privilege here.
        EnableDscp(true);
        SetHopLimitLabel(false);
    }
}

void CParameterUnitary::EnableDscp(bool on) {
    Field(IDC_UNI_DSCP)->EnableWindow(on);
    Control(IDC_UNI_DSCP_LABEL)->setEnabled(on);
    Control(IDC_UNI_DSCP_GROUP)->setEnabled(on);
    if (!on) static_cast<QGroupBox*>(Control(IDC_UNI_DSCP_GROUP))->setTitle(QStringLiteral("DSCP (With IPv4 only)"));
}

void CParameterUnitary::SetHopLimitLabel(bool on) {
    // Only true retitles the group. The protocol rules that follow apply to sender rows only,
    // whatever the address family.
    if (on) static_cast<QGroupBox*>(Control(IDC_UNI_TTL_GROUP))->setTitle(QStringLiteral("Hop Limit"));
    if (!sender_) return;
    if (protocol_ == nv::kProtocolSctp) {
        Field(IDC_UNI_TTL)->EnableWindow(false);
        Control(IDC_UNI_TTL_GROUP)->setEnabled(false);
        Control(IDC_UNI_TTL_LABEL)->setEnabled(false);
    }
    if (protocol_ == nv::kProtocolIcmp || protocol_ == nv::kProtocolSctp) EnableDscp(false);
}

void CParameterUnitary::ApplyIcmpTexts() {
    // Forces the packets generator and greys the other types, RTT and mean throughput. It also
    // retitles the groups for ICMP, the delay group becoming the echo reply timeout.
    OnTypePackets();
    for (int id : {IDC_UNI_TYPE_FILE, IDC_UNI_TYPE_LAW, IDC_UNI_RTT_YES, IDC_UNI_RTT_NO, IDC_UNI_RTT_GROUP})
        Control(id)->setEnabled(false);
    EnableThroughputOptions(false);
    Control(IDC_UNI_MEAN_GROUP)->setEnabled(false);
    Field(IDC_UNI_MEAN_KBPS)->EnableWindow(false);
    for (int id : {IDC_UNI_USE_MEAN, IDC_UNI_ADJUST_DELAY, IDC_UNI_ADJUST_SIZE}) Control(id)->setEnabled(false);
    EnableSizeGroup(true);
    EnableDelayGroup(true);
    if (!m_Working.UsePacketRate) EnablePacketRate(false);
    EnableThroughputOptions(false);
    const std::pair<int, const char*> texts[] = {
        {IDC_UNI_SIZE_GROUP, "ICMP Echo Request Data Size (1 to 65,535 bytes)"},
        {IDC_UNI_STEP1, "Step1: Define ICMP Echo Request packet number and packet content"},
        {IDC_UNI_STEP2, "Step2: Specify ICMP Echo Request Data size and packets parameters"},
        {IDC_UNI_PACKETS_GROUP, "ICMP Echo Request Packets Generator Parameters"},
        {IDC_UNI_FILL_GROUP, "ICMP Echo Request Packet Contents (00 to FF hexa byte)"},
        {IDC_UNI_DELAY_GROUP, "ICMP Echo Reply Receiving Timeout"},
    };
    for (const auto& [id, text] : texts) static_cast<QGroupBox*>(Control(id))->setTitle(QString::fromLatin1(text));
    static_cast<QRadioButton*>(Control(IDC_UNI_TYPE_PACKETS))->setText(QStringLiteral("Packets Generator"));
}

// ------------------------------------------------------------------ groups

void CParameterUnitary::ModeFields(int group, int mode, bool on) {
    // Every field of the group is greyed first, so at most the chosen mode's fields end up
    // enabled; the radios follow on. Example: delay mode 4 enables only the law list and its Edit
    // button, while a mode of 7 enables no field.
    for (int m = 0; m < 4; ++m)
        for (int id : kModeFields[group][m])
            if (id != 0) Field(id)->EnableWindow(false);
    if (group == 2) {
        delayLaws_->setEnabled(false);
        Control(IDC_UNI_EDIT_DELAY_LAWS)->setEnabled(false);
    }
    for (int r = 0; r < 5 && kModeRadios[group][r] != 0; ++r) Control(kModeRadios[group][r])->setEnabled(on);
    if (!on) return;
    if (mode >= 0 && mode < 4) {
        for (int id : kModeFields[group][mode])
            if (id != 0) Field(id)->EnableWindow(true);
    } else if (group == 2 && mode == kModeLaw) {
        delayLaws_->setEnabled(true);
        Control(IDC_UNI_EDIT_DELAY_LAWS)->setEnabled(true);
    }
}

static void CheckModeRadio(QWidget* radio) {
    if (auto* r = qobject_cast<QRadioButton*>(radio)) r->setChecked(true);
}

void CParameterUnitary::EnablePacketGroup(bool on) {
    ModeFields(0, m_Working.FillMode, on);
    for (int id : {IDC_UNI_FILL_GROUP, IDC_UNI_PACKETS_GROUP, IDC_UNI_PACKETS_LABEL}) Control(id)->setEnabled(on);
    Field(IDC_UNI_PACKETS_NUMBER)->EnableWindow(on);
    // The fill radio is checked even when the group is turned off, whereas size and delay check
    // theirs only when on.
    if (m_Working.FillMode >= 0 && m_Working.FillMode < 4) CheckModeRadio(Control(kModeRadios[0][m_Working.FillMode]));
}

void CParameterUnitary::EnableSizeGroup(bool on) {
    ModeFields(1, m_Working.SizeMode, on);
    Control(IDC_UNI_SIZE_GROUP)->setEnabled(on);
    if (on && m_Working.SizeMode >= 0 && m_Working.SizeMode < 4)
        CheckModeRadio(Control(kModeRadios[1][m_Working.SizeMode]));
}

void CParameterUnitary::EnableDelayGroup(bool on) {
    ModeFields(2, m_Working.DelayMode, on);
    Control(IDC_UNI_DELAY_GROUP)->setEnabled(on);
    // DelayMode may reach kModeLaw (4), since the delay row of kModeRadios has five radios.
    if (on && m_Working.DelayMode >= 0 && m_Working.DelayMode <= kModeLaw)
        CheckModeRadio(Control(kModeRadios[2][m_Working.DelayMode]));
}

void CParameterUnitary::EnableFileGroup(bool on) {
    for (int id : {IDC_UNI_BROWSE, IDC_UNI_FILE_NAME, IDC_UNI_LOOP_LABEL, IDC_UNI_IDLE_LABEL, IDC_UNI_FILE_GROUP})
        Control(id)->setEnabled(on);
    Field(IDC_UNI_LOOP_COUNT)->EnableWindow(on);
    Field(IDC_UNI_IDLE_TIME)->EnableWindow(on);
}

void CParameterUnitary::EnableLawGroup(bool on) {
    for (int id : {IDC_UNI_EDIT_LAWS, IDC_UNI_VOLUME_LAW, IDC_UNI_LAW_GROUP, IDC_UNI_VOLUME_LAW_TEXT})
        Control(id)->setEnabled(on);
}

void CParameterUnitary::EnablePacketRate(bool on) { Field(IDC_UNI_PACKETS_PER_SECOND)->EnableWindow(on); }

void CParameterUnitary::EnableThroughputOptions(bool on) {
    Control(IDC_UNI_ADJUST_SIZE)->setEnabled(on);
    Control(IDC_UNI_ADJUST_DELAY)->setEnabled(on);
    Field(IDC_UNI_MEAN_KBPS)->EnableWindow(on);
}

// ---------------------------------------------------------------- handlers

void CParameterUnitary::OnTypeLaw() {
    // Also called while loading, so checking the radio here keeps it matching a type set by code
    // as well as a click.
    m_Working.GeneratorType = GENERATOR_LAW;
    static_cast<QRadioButton*>(Control(IDC_UNI_TYPE_LAW))->setChecked(true);
    EnableLawGroup(true);
    EnableFileGroup(false);
    EnablePacketGroup(false);
    UpdateOkButton();
}

void CParameterUnitary::OnTypePackets() {
    m_Working.GeneratorType = GENERATOR_PACKETS;
    static_cast<QRadioButton*>(Control(IDC_UNI_TYPE_PACKETS))->setChecked(true);
    EnableLawGroup(false);
    EnableFileGroup(false);
    EnablePacketGroup(true);
    UpdateOkButton();
}

void CParameterUnitary::OnTypeFile() {
    m_Working.GeneratorType = GENERATOR_FILE;
    static_cast<QRadioButton*>(Control(IDC_UNI_TYPE_FILE))->setChecked(true);
    EnableLawGroup(false);
    EnableFileGroup(true);
    EnablePacketGroup(false);
    UpdateOkButton();
}

void CParameterUnitary::OnRttYes() {
    m_Working.RttOption = 1;
    static_cast<QRadioButton*>(Control(IDC_UNI_RTT_YES))->setChecked(true);
    // RTT raises the size minimum to 15, the ramp step excepted. Each other size field is
    // re-checked so a value now under 15 turns red at once, matching SizeRulesAccept's low of 14.
    SetSizeBounds(15);
    for (int m = 0; m < 4; ++m)
        for (int id : kModeFields[1][m])
            if (id != 0 && id != IDC_UNI_SIZE_RAMP_STEP) Field(id)->CheckRange();
    static_cast<QGroupBox*>(Control(IDC_UNI_SIZE_GROUP))
        ->setTitle(protocol_ == nv::kProtocolUdp   ? QStringLiteral("UDP Data Size (15 to 65507 bytes)")
                   : protocol_ == nv::kProtocolTcp ? QStringLiteral("TCP Data Size (15 to 65535 bytes)")
                                                   : QStringLiteral("SCTP Data Size (15 to 65535 bytes)"));
    UpdateOkButton();
}

void CParameterUnitary::OnRttNo() {
    m_Working.RttOption = 0;
    static_cast<QRadioButton*>(Control(IDC_UNI_RTT_NO))->setChecked(true);
    // Back to a minimum of 1, re-checking so a size between 1 and 14 stops showing red.
    SetSizeBounds(1);
    for (int m = 0; m < 4; ++m)
        for (int id : kModeFields[1][m])
            if (id != 0 && id != IDC_UNI_SIZE_RAMP_STEP) Field(id)->CheckRange();
    static_cast<QGroupBox*>(Control(IDC_UNI_SIZE_GROUP))
        ->setTitle(protocol_ == nv::kProtocolUdp   ? QStringLiteral("UDP Data Size (1 to 65507 bytes)")
                   : protocol_ == nv::kProtocolTcp ? QStringLiteral("TCP Data Size (1 to 65535 bytes)")
                                                   : QStringLiteral("SCTP Data Size (1 to 65535 bytes)"));
    UpdateOkButton();
}

void CParameterUnitary::OnUseMeanThroughput(bool on) {
    if (on == (m_Working.UseMeanThroughput != 0)) return;  // the dialog's own setting
    m_Working.UseMeanThroughput = on ? 1 : 0;
    // The two throughput limits exclude each other: turning one on clears the other, then both
    // boxes are set from m_Working. Unchecking the other box re-enters its handler, which returns
    // at once because its flag already matches.
    if (m_Working.UseMeanThroughput) m_Working.UsePacketRate = 0;
    static_cast<QCheckBox*>(Control(IDC_UNI_USE_MEAN))->setChecked(m_Working.UseMeanThroughput != 0);
    static_cast<QCheckBox*>(Control(IDC_UNI_USE_RATE))->setChecked(m_Working.UsePacketRate != 0);
    ApplyMeanThroughputOption();
    UpdateOkButton();
}

void CParameterUnitary::OnUsePacketRate(bool on) {
    if (on == (m_Working.UsePacketRate != 0)) return;  // the dialog's own setting
    m_Working.UsePacketRate = on ? 1 : 0;
    if (m_Working.UsePacketRate) m_Working.UseMeanThroughput = 0;
    static_cast<QCheckBox*>(Control(IDC_UNI_USE_MEAN))->setChecked(m_Working.UseMeanThroughput != 0);
    static_cast<QCheckBox*>(Control(IDC_UNI_USE_RATE))->setChecked(m_Working.UsePacketRate != 0);
    ApplyPacketRateOption();
    UpdateOkButton();
}

void CParameterUnitary::OnAdjust(bool delay) {
    m_Working.AdjustDelay = delay ? 1 : 0;
    static_cast<QRadioButton*>(Control(delay ? IDC_UNI_ADJUST_DELAY : IDC_UNI_ADJUST_SIZE))->setChecked(true);
    ApplyMeanThroughputOption();
    UpdateOkButton();
}

// With mean throughput on, the adjusted quantity is greyed and the packet rate turned off. With
// both options off, size and delay are editable and the option controls grey. With only the packet
// rate on, nothing changes here.
void CParameterUnitary::ApplyMeanThroughputOption() {
    if (m_Working.UseMeanThroughput) {
        EnableThroughputOptions(true);
        EnableSizeGroup(m_Working.AdjustDelay != 0);
        EnableDelayGroup(m_Working.AdjustDelay == 0);
        EnablePacketRate(false);
    } else if (!m_Working.UsePacketRate) {
        EnableSizeGroup(true);
        EnableDelayGroup(true);
        EnablePacketRate(false);
        EnableThroughputOptions(false);
    }
}

void CParameterUnitary::ApplyPacketRateOption() {
    // For an ICMP sender only the rate field is toggled, leaving the groups as ApplyIcmpTexts set
    // them. Otherwise a packet rate greys the delay group and keeps size editable.
    if (sender_ && protocol_ == nv::kProtocolIcmp) {
        if (m_Working.UsePacketRate)
            EnablePacketRate(true);
        else if (!m_Working.UseMeanThroughput)
            EnablePacketRate(false);
    } else if (m_Working.UsePacketRate) {
        EnableSizeGroup(true);
        EnableDelayGroup(false);
        EnableThroughputOptions(false);
        EnablePacketRate(true);
    } else if (!m_Working.UseMeanThroughput) {
        EnableSizeGroup(true);
        EnableDelayGroup(true);
        EnableThroughputOptions(false);
        EnablePacketRate(false);
    }
}

// --------------------------------------------------------------- OK button

void CParameterUnitary::SetOk(bool accept) {
    // rulesAccept_ is kept so that eventFilter can refuse a later enabling of OK, whoever causes
    // it.
    rulesAccept_ = accept;
    SyncOk();
}

void CParameterUnitary::SyncOk() {
    // OK needs both the rules' verdict and no field of this dialog in g_InvalidFields.
    if (ok_) ok_->setEnabled(rulesAccept_ && !g_InvalidFields.AnyInvalid(this));
}

namespace {

// Negative bytes stand for fields that did not parse. Random needs min < max, alternate needs two
// different bytes, and ramp needs from < to with a step no larger than to. Example: ramp 10 to 20
// with step 30 is refused. A mode outside 0..3 passes.
bool FillRulesAccept(const GeneratorParameters& g) {
    switch (g.FillMode) {
        case 0: return g.FillFixed != 0;
        case 1: return g.FillRandomMin >= 0 && g.FillRandomMax >= 0 && g.FillRandomMin < g.FillRandomMax;
        case 2:
            return g.FillAlternateFirst >= 0 && g.FillAlternateSecond >= 0 &&
                   g.FillAlternateFirst != g.FillAlternateSecond;
        case 3:
            return g.FillRampFrom >= 0 && g.FillRampTo >= 0 && g.FillRampStep >= 0 && g.FillRampFrom < g.FillRampTo &&
                   g.FillRampStep <= g.FillRampTo;
        default: return true;
    }
}

// Example: ramp 0 to 100 with step 0 is refused, while step 100 is accepted. Fixed accepts any
// delay of 0 or more, and a mode outside 0..3 (the law) passes.
bool DelayRulesAccept(const GeneratorParameters& g) {
    switch (g.DelayMode) {
        case 0: return g.DelayFixed >= 0;
        case 1: return g.DelayRandomMin >= 0 && g.DelayRandomMax >= 0 && g.DelayRandomMin < g.DelayRandomMax;
        case 2:
            return g.DelayAlternateFirst >= 0 && g.DelayAlternateSecond >= 0 &&
                   g.DelayAlternateFirst != g.DelayAlternateSecond;
        case 3:
            return g.DelayRampMin >= 0 && g.DelayRampMax >= 0 && g.DelayRampStep > 0 &&
                   g.DelayRampMin < g.DelayRampMax && g.DelayRampStep <= g.DelayRampMax;
        default: return true;
    }
}

// A size passes when above low and at most high: without RTT 1 to high, with RTT 15 to high.
// Example: UDP with RTT refuses 14 and 65508 and accepts 15.
bool SizeRulesAccept(const GeneratorParameters& g, int32_t protocol) {
    const int32_t low = g.RttOption ? 14 : 0;
    const int32_t high = protocol == nv::kProtocolTcp ? 65535 : 65507;
    const auto pass = [&](int32_t s) { return s > low && s <= high; };
    switch (g.SizeMode) {
        case 0: return pass(g.SizeFixed);
        case 1: return pass(g.SizeRandomMin) && pass(g.SizeRandomMax) && g.SizeRandomMin < g.SizeRandomMax;
        case 2:
            return pass(g.SizeAlternateFirst) && pass(g.SizeAlternateSecond) &&
                   g.SizeAlternateFirst != g.SizeAlternateSecond;
        case 3:
            return pass(g.SizeRampMin) && pass(g.SizeRampMax) && g.SizeRampStep > 0 && g.SizeRampStep <= high &&
                   g.SizeRampMin < g.SizeRampMax && g.SizeRampStep <= g.SizeRampMax;
        default: return true;
    }
}

}  // namespace

void CParameterUnitary::UpdateOkButton() {
    // Rules run in order and the first failure greys OK. The order is: mean throughput under 8,
    // the chosen type's own data, DSCP over 0x3F, the delay unless the program computes it, then
    // the size unless mean throughput adjusts it.
    const GeneratorParameters& g = m_Working;
    CMyEdit* dscp = Field(IDC_UNI_DSCP);
    const auto decide = [&]() -> bool {
        if (g.UseMeanThroughput && g.MeanThroughputKbps < 8) return false;
        if (g.GeneratorType == GENERATOR_LAW) {
            if (g.VolumeLawIndex < 0 || g.VolumeLawIndex >= nv::params::NamedLawCount(g_Context.VolumeLaws))
                return false;
        } else if (g.GeneratorType == GENERATOR_PACKETS) {
            // The cast turns the empty-field marker 0xFFFFFFFF into -1, so an empty packets number
            // fails here.
            if (static_cast<int32_t>(g.PacketsNumber) < 0 || !FillRulesAccept(g)) return false;
        } else if (g.GeneratorType == GENERATOR_FILE) {
            if (g.FileToSend[0] == '\0' || g.LoopIdleSeconds < 0 || g.LoopCount <= 0) return false;
        }
        // DSCP is the only rule that marks its own field red here, and it clears that mark when it
        // passes.
        if (g.Dscp > 0x3F) {
            dscp->m_bShownInvalid = 1;
            dscp->update();
            return false;
        }
        dscp->m_bShownInvalid = 0;
        dscp->update();
        // Example: mean throughput with AdjustDelay set skips the delay rules but checks sizes;
        // with AdjustDelay clear, delays are checked and sizes skipped.
        const bool programDelay = (g.UseMeanThroughput && g.AdjustDelay) || g.UsePacketRate;
        if (!programDelay && !DelayRulesAccept(g)) return false;
        if (g.UseMeanThroughput && !g.AdjustDelay) return true;
        return SizeRulesAccept(g, protocol_);
    };
    // Nothing is judged until both the DSCP field and OK exist.
    if (!dscp || !ok_) return;
    ShowMeanRefused();
    SetOk(decide());
}

// A mean throughput switched on below what the dialog's rules take (a stored
// 0) shows red, its description saying why, as every refused value; one
// being typed is judged when it is left.
void CParameterUnitary::ShowMeanRefused() {
    CMyEdit* mean = Field(IDC_UNI_MEAN_KBPS);
    if (!mean || mean->hasFocus()) return;
    const bool refused = m_Working.UseMeanThroughput && m_Working.MeanThroughputKbps < 8;
    if (refused)
        mean->m_bShownInvalid = 1;
    else if (meanShownRefused_)
        mean->m_bShownInvalid = 0;
    meanShownRefused_ = refused;
    mean->update();
}

// ------------------------------------------------------------------- laws

void CParameterUnitary::FillLawLists() {
    // Each stored index is replaced by SelectLaw's return, so m_Working holds what each list
    // shows.
    nv::params::FillLawCombo(volumeLaws_, g_Context.VolumeLaws, LAW_TABLE_VOLUME);
    nv::params::FillLawCombo(delayLaws_, g_Context.DelayLaws, LAW_TABLE_DELAY);
    m_Working.VolumeLawIndex = nv::params::SelectLaw(volumeLaws_, m_Working.VolumeLawIndex);
    m_Working.DelayLawIndex = nv::params::SelectLaw(delayLaws_, m_Working.DelayLawIndex);
    ShowVolumeDescription();
    UpdateOkButton();
}

void CParameterUnitary::ShowVolumeDescription() {
    auto* label = static_cast<QLabel*>(Control(IDC_UNI_VOLUME_LAW_TEXT));
    const int i = volumeLaws_->currentIndex();
    if (i < 0) {
        label->clear();
        return;
    }
    LawEntry& e = g_Context.VolumeLaws[i];
    nv::RefreshLawDescription(e, LAW_TABLE_VOLUME);
    label->setText(nv::FromCp1252Field(e.Description, sizeof e.Description));
}

void CParameterUnitary::OnVolumeLawChange() {
    m_Working.VolumeLawIndex = volumeLaws_->currentIndex();
    ShowVolumeDescription();
    UpdateOkButton();
}

// No description or rejudging is needed, because no rule reads DelayLawIndex.
void CParameterUnitary::OnDelayLawChange() { m_Working.DelayLawIndex = delayLaws_->currentIndex(); }

void CParameterUnitary::OnEditVolumeLaws() { EditLaws(LAW_TABLE_VOLUME); }
void CParameterUnitary::OnEditDelayLaws() { EditLaws(LAW_TABLE_DELAY); }

void CParameterUnitary::EditLaws(int tableKind) {
    // Same flow as the automatic dialog's editor run, with m_bFromUnitary set. The resulting index
    // lands in m_Working, so it reaches the row only on OK.
    const bool volume = tableKind == LAW_TABLE_VOLUME;
    QComboBox* combo = volume ? volumeLaws_ : delayLaws_;
    LawEntry* live = volume ? g_Context.VolumeLaws : g_Context.DelayLaws;
    int32_t& index = volume ? m_Working.VolumeLawIndex : m_Working.DelayLawIndex;
    int result = IDCANCEL;
    int32_t chosen = -1;
    {
        CSaisieLoiSecondEd editor(this);
        editor.m_nSelectedLaw = combo->currentIndex();
        editor.m_nTableKind = tableKind;
        std::memcpy(editor.m_WorkingLaws, live, sizeof editor.m_WorkingLaws);
        editor.m_bFromUnitary = 1;
        result = nv::params::RunLawEditor(editor);
        chosen = editor.m_nSelectedLaw;
        // A save moved the live rows' indexes with their laws: this row's too.
        index = editor.SavedIndex(index);
    }
    if (result == IDOK && chosen != -1) index = chosen;
    nv::params::FillLawCombo(combo, live, tableKind);
    index = nv::params::SelectLaw(combo, index);
    // Only the volume law has a description and a rule that reads its index.
    if (volume) {
        ShowVolumeDescription();
        UpdateOkButton();
    }
}

// ------------------------------------------------------------ file to send

void CParameterUnitary::OnBrowse() {
    const QString title = QString::asprintf("%s - File to send for connexion #%2.2d", "Netvolley V2 Zentrel", cnx_ + 1);
    QString current = nv::FromCp1252Field(m_Working.FileToSend, sizeof m_Working.FileToSend);
    // The last separator of either kind marks the start of the file part. Example: "data/a.bin"
    // opens in data's absolute path with a.bin proposed, while "a.bin" with no separator opens in
    // the context files folder.
    const int cut = std::max(current.lastIndexOf(u'/'), current.lastIndexOf(u'\\'));
    if (current.mid(cut + 1).isEmpty()) {
        nv::CopyToField(m_Working.FileToSend, "*.*");
        current = QStringLiteral("*.*");
    }
    // The CP1252 record is turned into a file-system name before QFileInfo reads its folder and
    // file name.
    const QFileInfo info(QString::fromStdString(nv::FileSystemName(nv::ToCp1252(current))));
    QString folder = cut >= 0 ? info.absolutePath() : QString();
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QString::fromStdString(g_ContextFilesFolder);
    const QString chosen = nv::params::ChooseFileToOpen(this, title, folder, info.fileName());
    // A name that RefuseUnstorable refuses is dropped. One that RecordFileName cannot record
    // brings the warning and leaves FileToSend unchanged.
    if (!chosen.isEmpty() && !nv::RefuseUnstorable(chosen, this)) {
        std::string name;
        if (nv::RecordFileName(chosen.toStdString(), sizeof m_Working.FileToSend, name)) {
            nv::CopyToField(m_Working.FileToSend, name);
            fileName_->setText(nv::FromCp1252(name));
            if (!fileName_->text().isEmpty()) fileName_->setCursorPosition(fileName_->text().size() - 1);
        } else {
            nv::ShowMessage("The file name \"" + chosen +
                                "\" is longer than 259 bytes or holds characters that a context cannot keep.\n"
                                "The file name of the connection is not changed.",
                            nv::MessageIcon::Warning, nv::MessageButtons::Ok, this);
        }
    }
    UpdateOkButton();
}

// Opens the file as the send thread will (read only, never waiting on a
// FIFO or device): 165 when it does not exist, its reason when it cannot be
// opened or is no plain file, 166 when it is empty.
bool CParameterUnitary::FileCheckPasses() {
    // strnlen keeps the read inside the fixed field even when it has no terminator.
    const std::string record(m_Working.FileToSend, strnlen(m_Working.FileToSend, sizeof m_Working.FileToSend));
    const QString shown = nv::FromCp1252(record);
    const std::string path = nv::FileSystemName(record);
    const nv::OpenedFile file = nv::OpenUserFile(path, O_RDONLY);
    struct stat st {};
    // fstat supplies the size tested below; the descriptor is closed straight away either way.
    const bool opened = file.ok() && ::fstat(file.fd, &st) == 0;
    if (file.ok()) ::close(file.fd);
    if (!opened) {
        // A missing file says so; any other failure names its reason.
        const QString text = file.error == ENOENT || file.error == 0
                                 ? Formatted(165, shown)
                                 : QStringLiteral("The file '%1' can't be opened (%2).")
                                       .arg(shown, QString::fromStdString(nv::FileReason(file.error)));
        nv::ShowMessage(text, nv::MessageIcon::Warning, nv::MessageButtons::Ok, this);
        return false;
    }
    // A file of 0 bytes is refused with message 166, its name filled in.
    if (st.st_size == 0) {
        nv::ShowMessage(Formatted(166, shown), nv::MessageIcon::Warning, nv::MessageButtons::Ok, this);
        return false;
    }
    return true;
}

// ------------------------------------------------------------ OK and Cancel

void CParameterUnitary::OnOK() {
    // accept() from Enter comes here too, so a grey OK returns before anything is written.
    if (!ok_->isEnabled()) return;
    // Corrects a mean throughput under 8 that eventFilter let through when focus went straight to
    // OK.
    OnMeanThroughputKillFocus();
    // A failed file check keeps the dialog open with m_Working intact.
    if (m_Working.GeneratorType == GENERATOR_FILE && !FileCheckPasses()) return;
    CnxParameters& row = sender_ ? g_Context.SenderCnx[cnx_] : g_Context.ReceiverCnx[cnx_];
    std::memcpy(&row.Generator, &m_Working, sizeof m_Working);
    done(IDOK);
}

void CParameterUnitary::OnCancel() {
    // Set before done(), so focus losses caused by closing skip the delay message; the next
    // dialog's constructor clears it.
    g_UnitaryCancelling = 1;
    done(IDCANCEL);
}

void CParameterUnitary::OnHelp() { nv::controls::ShowHelpPage("HELP-UNITARYPARAM"); }
