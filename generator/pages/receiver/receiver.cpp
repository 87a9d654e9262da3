// CReceiver: construction, layout, initialisation, colours, tooltips, the
// keyboard, the progress timer and Reset Display.
#include "generator/pages/receiver/receiver.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/control_id.h"
#include "generator/controls/gradient_progress.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/list_reading.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/painted_statics.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/syscolor.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/pages/connection/connection_page_rows.h"
#include "generator/pages/connection/readiness_pages.h"
#include "generator/pages/receiver/receiver_events.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/field_names.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/kept_focus.h"
#include "platform/ui/qtext.h"

// Registers the compiled-in resources that hold the row icons and cursors loaded from
// ":/pages/...". Q_INIT_RESOURCE must be used outside any namespace, so it sits in this plain
// function. The constructor calls it before BuildControls, because BuildRow loads the icons.
static void InitReceiverPictures() { Q_INIT_RESOURCE(pages_pictures); }

// A QPointer clears itself when the page is destroyed. The destructor also resets it, but only
// while it still points to that page.
QPointer<CReceiver> pCReceiver;
std::atomic<uint8_t> g_ReceiverIdle{1};
std::function<QString(QWidget*, const QString&, const QString&)> CReceiver::s_AskFileName;
std::function<int(CConfigCnx&)> CReceiver::s_RunConfigCnx;

namespace {

constexpr nv::COLORREF kNavy = nv::Rgb(0, 0, 128);
constexpr nv::COLORREF kTitle = nv::Rgb(128, 64, 64);
constexpr nv::COLORREF kWhite = nv::Rgb(255, 255, 255);
// Face and text colours that SetRunningLook gives a button while it is running.
constexpr uint32_t kRunningFace = 0xFCFCF8;
constexpr uint32_t kRunningText = 0x800000;

// Columns of a row (dialog units).
constexpr int kRowTop = 26;
// Rows are 12 units apart: row r starts at 26 + 12 * r, so row 3 starts at 62.
constexpr int kRowHeight = 12;
constexpr int kLabelX = 2, kLabelW = 62;
constexpr int kInterfaceX = 65;
constexpr int kAddressX = 80, kAddressW = 112;
constexpr int kArrowW = 10;  // a header's drop-down arrow, in pixels
constexpr int kPortX = 194, kPortW = 30;
constexpr int kProtoX = 226, kProtoW = 38;
constexpr int kModeX = 266, kModeW = 58;
constexpr int kButtonX = 326, kButtonW = 34;
constexpr int kNumberX = 362, kNumberW = 15;
constexpr int kListX = 378, kListW = 235;
constexpr int kPageW = 617, kPageH = 262;
// 26 + 12 * 16 + 6 = 224: the first row of controls under the 16 connection rows, 6 units below
// them.
constexpr int kBelowRows = kRowTop + kRowHeight * 16 + 6;

// Five characters fit any port up to 65535.
constexpr int kPortLimit = 5;
constexpr int kAddressLimit = 89;  // the record keeps 89 characters and a terminator

// A posted event of this type makes event() revalidate every row.
const QEvent::Type kRevalidateRowsEvent = static_cast<QEvent::Type>(QEvent::User + WM_REVALIDATE_ROWS);

// The combo's item index follows this order, because OnInitDialog adds the items in it.
const char* const kModes[6] = {"Absorber", "Absorber File", "Echoer", "Echoer File", "Generator", "Disable"};

// Two-digit, 1-based row number: row 0 gives "01" and row 15 gives "16".
QString Nn(int r) { return QString::asprintf("%02d", r + 1); }

// Sets the name, control id and geometry, then returns the same pointer, so a control is made and
// placed in one expression.
template <class W>
W* Place(W* w, const QString& name, int id, const QRect& r) {
    w->setObjectName(name);
    nv::SetCtrlId(w, id);
    w->setGeometry(r);
    return w;
}

// Sets both WindowText and ButtonText, so labels and buttons alike take the colour. With a
// background colour, auto-fill is turned on; without it the Window colour would not be painted.
void SetColors(QWidget* w, nv::COLORREF text, const QColor* back = nullptr) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, nv::ToQColor(text));
    pal.setColor(QPalette::ButtonText, nv::ToQColor(text));
    if (back) {
        pal.setColor(QPalette::Window, *back);
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
}

}  // namespace

// Order matters here. The controls exist before OnInitDialog fills them. The page's event sink
// replaces the current one, which is saved in previousEvents_ so the destructor can put it back.
// Row commands are installed last.
CReceiver::CReceiver(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_RECEIVER");
    nv::SetCtrlId(this, IDD_RECEIVER);
    setWindowFlags(Qt::Widget);
    InitReceiverPictures();
    BuildControls();
    pCReceiver = this;
    events_ = std::make_unique<ReceiverPageEvents>(this);
    previousEvents_ = &nv::RxEvents();
    nv::SetReceiverEvents(events_.get());
    OnInitDialog();
    InstallRowCommands();
}

CReceiver::~CReceiver() {
    RemoveRowCommands();
    // No receive thread may outlive the page it reports to: stop and join
    // them first. The accept lock lives as long as the program.
    nv::StopReceiving();
    // Rows are unprepared only after StopReceiving, so no thread still uses them.
    for (int i = 0; i < kRows; ++i) nv::UnprepareReceiverRow(i);
    if (nv::ReceiverExportFile().IsOpen()) CloseExportFile(nv::ReceiverExportFile());
    // Puts the saved sink back only if ours is still installed, so a sink set later is not
    // replaced.
    if (&nv::RxEvents() == events_.get()) nv::SetReceiverEvents(previousEvents_);
    if (readiness_) {
        readiness_->SetReceiverPageReceiving(false);
        readiness_->SetReceiverPagePresent(false);
    }
    if (pCReceiver == this) pCReceiver = nullptr;
}

// A null pointer drops the link and sends nothing. Otherwise the page pushes its presence, its
// receiving state and each row's state.
void CReceiver::SetReadiness(PagesReadiness* readiness) {
    readiness_ = readiness;
    if (!readiness_) return;
    readiness_->SetReceiverPagePresent(true);
    readiness_->SetReceiverPageReceiving(m_bReceiving != 0);
    for (int r = 0; r < kRows; ++r) SyncReadiness(r);
}

// Clamp keeps an out-of-range row index from reaching past ReceiverCnx.
CnxParameters& CReceiver::RowRecord(int row) const { return g_Context.ReceiverCnx[Clamp(row)]; }

// --- Construction -----------------------------------------------------------

void CReceiver::BuildControls() {
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    QFont font = du.font();
    font.setPointSize(8);
    setFont(font);
    resize(du.Size(kPageW, kPageH));
    BuildHeader();
    for (int r = 0; r < kRows; ++r) BuildRow(r);
    // The list is 16 rows tall (12 * 16 = 192 units) and stands beside them.
    list_ = Place(new CMyListCtrl(this), "IDC_RX_STATS_LIST", IDC_RX_STATS_LIST,
                  du.Rect(kListX, kRowTop, kListW, kRowHeight * kRows));
    list_->m_bSender = false;
    // titles_[3] exists because BuildHeader runs first.
    list_->setAccessibleName(titles_[3]->text());
    BuildButtons();
    BuildExportGroup();
    // Signals are connected only once every control of every row exists.
    for (int r = 0; r < kRows; ++r) ConnectRow(r);
}

void CReceiver::BuildHeader() {
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    titles_[0] = Place(new QLabel("Coming From ...", this), "IDC_RX_COMING_FROM_TITLE", IDC_RX_COMING_FROM_TITLE,
                       du.Rect(kAddressX, 2, 100, 10));
    titles_[1] = Place(new QLabel("Listening To ...", this), "IDC_RX_LISTENING_TITLE", IDC_RX_LISTENING_TITLE,
                       du.Rect(kPortX, 2, 64, 10));
    titles_[2] = Place(new QLabel("Working Mode", this), "IDC_RX_MODE_TITLE", IDC_RX_MODE_TITLE,
                       du.Rect(kModeX, 14, kModeW, 10));
    titles_[3] = Place(new QLabel("Statistics (based on application data)", this), "IDC_RX_STATS_TITLE",
                       IDC_RX_STATS_TITLE, du.Rect(kListX, 0, kListW, 9));
    struct Head {
        const char* text;
        const char* name;
        int id;
        const char* arrowName;
        int arrowId;
        int x, w;
    } heads[3] = {{"Remote IP Address or Host Name", "IDC_RX_ADDRESS_HEADER", IDC_RX_ADDRESS_HEADER,
                   "IDC_RX_ADDRESS_ARROW", IDC_RX_ADDRESS_ARROW, kAddressX, kAddressW},
                  {"Port", "IDC_RX_PORT_HEADER", IDC_RX_PORT_HEADER, "IDC_RX_PORT_ARROW", IDC_RX_PORT_ARROW, kPortX,
                   kPortW},
                  {"Protocol", "IDC_RX_PROTOCOL_HEADER", IDC_RX_PROTOCOL_HEADER, "IDC_RX_PROTOCOL_ARROW",
                   IDC_RX_PROTOCOL_ARROW, kProtoX, kProtoW}};
    for (int k = 0; k < 3; ++k) {
        // The header's box spans its column; its drop-down arrow stands inside
        // it at the right end, the arrow's triangle (its rows 8 to 11) on the
        // box's middle, and the text keeps clear of it.
        const QRect box = du.Rect(heads[k].x, 13, heads[k].w, 11);
        headers_[k] = Place(new CMyEdit(this), heads[k].name, heads[k].id, box);
        nv::ReadAsMenuHeading(headers_[k]);  // a heading that opens a menu, not a field
        headers_[k]->setTextMargins(0, 0, kArrowW, 0);
        headers_[k]->setReadOnly(true);
        headers_[k]->setFocusPolicy(Qt::NoFocus);
        arrows_[k] = Place(new CArrow(this), heads[k].arrowName, heads[k].arrowId,
                           QRect(box.right() - kArrowW, box.center().y() - 9, kArrowW, 12));
        // The heading text is kept in a property, and OnInitDialog later sets it as the edit's
        // text.
        headers_[k]->setProperty("headerText", QString::fromLatin1(heads[k].text));
        headers_[k]->setAccessibleName(QString::fromLatin1(heads[k].text));
    }
    // The five column headings of the list (two more slots stay unbound).
    std::vector<QLabel*> headingSet;
    // 235 / 5 = 47 units per heading, so the five headings span the list.
    const int slot = kListW / 5;
    for (int s = 0; s < 7; ++s) {
        auto* h = new QLabel(this);
        h->setTextFormat(Qt::PlainText);
        if (s < 5) {
            Place(h, QString::asprintf("IDC_RX_HEADING_%d", s + 1), IDC_RX_HEADING_FIRST + s,
                  du.Rect(kListX + slot * s, 9, slot, 17));
            h->setAlignment(Qt::AlignCenter);
            h->setWordWrap(true);
            headingSet.push_back(h);
        } else {
            h->hide();
        }
        headings_[s] = h;
    }
    // Only the five visible headings are registered; the two hidden slots stay in headings_.
    CMyListCtrl::RegisterColumnHeadings(false, headingSet);
}

void CReceiver::BuildRow(int r) {
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    const int y = kRowTop + r * kRowHeight;
    Row& row = rows_[r];
    row.label = Place(new QLabel(QString("Connection #") + Nn(r), this), "IDC_RX_ROW_LABEL_" + Nn(r),
                      IDC_RX_ROW_LABEL_FIRST + r, du.Rect(kLabelX, y + 1, kLabelW, 10));
    // This button is placed in pixels: a fixed 22 by 18, one pixel below the row's top.
    row.interface = Place(new QPushButton(this), "IDC_RX_INTERFACE_" + Nn(r), IDC_RX_INTERFACE_FIRST + r,
                          QRect(du.X(kInterfaceX), du.Y(y) + 1, 22, 18));
    QIcon icon;
    // The same picture serves the normal and active states; a second picture shows the disabled
    // state.
    icon.addFile(":/pages/247.svg", QSize(18, 14), QIcon::Normal);
    icon.addFile(":/pages/247.svg", QSize(18, 14), QIcon::Active);
    icon.addFile(":/pages/248.svg", QSize(18, 14), QIcon::Disabled);
    row.interface->setIcon(icon);
    row.interface->setIconSize(QSize(18, 14));
    row.interface->setFlat(true);
    row.address = Place(new CACEdit(this), "IDC_RX_ADDRESS_" + Nn(r), IDC_RX_ADDRESS[r],
                        du.Rect(kAddressX, y, kAddressW, 11));
    // The edit keeps a pointer into m_RowData, which lives as long as the page.
    row.address->SetRowData(&m_RowData[r]);
    row.port = Place(new CMyEdit(this), "IDC_RX_PORT_" + Nn(r), IDC_RX_PORT[r], du.Rect(kPortX, y, kPortW, 11));
    row.protocol = Place(new CMyComboBox(this), "IDC_RX_PROTOCOL_" + Nn(r), IDC_RX_PROTOCOL[r],
                         du.Rect(kProtoX, y, kProtoW, 11));
    row.mode = Place(new CMyComboBox(this), "IDC_RX_MODE_" + Nn(r), IDC_RX_MODE[r], du.Rect(kModeX, y, kModeW, 11));
    row.button = Place(new CxSkinButton("Browse", this), "IDC_RX_ROW_BUTTON_" + Nn(r), IDC_RX_ROW_BUTTON[r],
                       du.Rect(kButtonX, y, kButtonW, 11));
    row.button->SetRow(r);
    row.number = Place(new QLabel("#" + Nn(r), this), "IDC_RX_ROW_NUMBER_" + Nn(r), IDC_RX_ROW_NUMBER[r],
                       du.Rect(kNumberX, y + 1, kNumberW, 10));
    NameRowFields(r);
}

// A screen reader names each field of a row by its column and its row.
void CReceiver::NameRowFields(int r) {
    const Row& row = rows_[r];
    const std::pair<QWidget*, const char*> fields[] = {{row.interface, "Interface"},
                                                       {row.address, "Remote IP Address or Host Name"},
                                                       {row.port, "Port"},
                                                       {row.protocol, "Protocol"},
                                                       {row.mode, "Working Mode"}};
    for (const auto& [field, column] : fields) field->setAccessibleName(nv::RowFieldName(QString::fromLatin1(column), r));
}

void CReceiver::BuildButtons() {
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    const int y = kBelowRows;
    start_ = Place(new CxSkinButton("Start Receiving\nTraffic", this), "IDC_RX_START", IDC_RX_START,
                   du.Rect(kLabelX, y, 68, 26));
    stop_ = Place(new CxSkinButton("Stop Receiving\nTraffic", this), "IDC_RX_STOP", IDC_RX_STOP,
                  du.Rect(kLabelX + 72, y, 68, 26));
    resetDisplay_ = Place(new QPushButton("Reset Display", this), "IDC_RX_RESET_DISPLAY", IDC_RX_RESET_DISPLAY,
                          du.Rect(kPortX, y, 62, 12));
    chooseColumns_ = Place(new QPushButton("Choose Columns", this), "IDC_RX_CHOOSE_COLUMNS", IDC_RX_CHOOSE_COLUMNS,
                           du.Rect(kPortX, y + 14, 62, 12));
    // Both start greyed; UpdateStartButton in OnInitDialog decides whether Start may be used.
    start_->setEnabled(false);
    stop_->setEnabled(false);
    // Pressed by key or click, each keeps the focus in the receiver part: on
    // itself, or where the press greyed it, on the other one, so that the
    // next Enter stops what this one started.
    connect(start_, &QPushButton::clicked, this,
            [this] { nv::PressKeepingFocus(start_, stop_, [this] { OnStartReceiving(); }); });
    connect(stop_, &QPushButton::clicked, this,
            [this] { nv::PressKeepingFocus(stop_, start_, [this] { OnStopReceiving(); }); });
    connect(resetDisplay_, &QPushButton::clicked, this, [this] { OnResetDisplay(); });
    connect(chooseColumns_, &QPushButton::clicked, this, [this] { OnChooseColumns(); });
}

void CReceiver::BuildExportGroup() {
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    // 224 - 4 = 220: the group box starts 4 units above the buttons' row.
    const int y = kBelowRows - 4;
    exportGroup_ = Place(new QGroupBox("Export Statistics into a File", this), "IDC_RX_EXPORT_GROUP",
                         IDC_RX_EXPORT_GROUP, du.Rect(kListX, y, kListW, 36));
    exportParams_ = Place(new QPushButton("Parameters", this), "IDC_RX_EXPORT_PARAMS", IDC_RX_EXPORT_PARAMS,
                          du.Rect(kListX + 8, y + 13, 52, 14));
    exportStart_ = Place(new QPushButton("Start", this), "IDC_RX_EXPORT_START", IDC_RX_EXPORT_START,
                         du.Rect(kListX + 68, y + 13, 44, 14));
    exportStop_ = Place(new CxSkinButton("Stop", this), "IDC_RX_EXPORT_STOP", IDC_RX_EXPORT_STOP,
                        du.Rect(kListX + 118, y + 13, 44, 14));
    // The status field takes the Start button's place and starts hidden. The busy bar below it is
    // hidden too.
    exportStatus_ = Place(new CMyEdit(this), "IDC_RX_EXPORT_STATUS", IDC_RX_EXPORT_STATUS,
                          du.Rect(kListX + 68, y + 13, 120, 12));
    exportStatus_->setReadOnly(true);
    exportStatus_->setAccessibleName(QStringLiteral("Export status"));
    exportStatus_->setFocusPolicy(Qt::NoFocus);
    exportStatus_->hide();
    busy_ = Place(new CGradientProgressCtrl(this), "IDC_RX_EXPORT_BUSY", IDC_RX_EXPORT_BUSY,
                  du.Rect(kListX + 68, y + 27, 120, 5));
    busy_->hide();
    exportStop_->setEnabled(false);
    connect(exportParams_, &QPushButton::clicked, this, [this] { OnExportParameters(); });
    connect(exportStart_, &QPushButton::clicked, this, [this] { OnStartExport(); });
    connect(exportStop_, &QPushButton::clicked, this, [this] { OnStopExport(); });
}

void CReceiver::ConnectRow(int r) {
    Row& row = rows_[r];
    connect(row.interface, &QPushButton::clicked, this, [this, r] { OnSelectInterface(r); });
    connect(row.button, &QPushButton::clicked, this, [this, r] { OnBrowseOrParameters(r); });
    connect(row.port, &QLineEdit::textChanged, this, [this, r] { OnPortChange(r); });
    // A change in the edit's refusal of a separator reruns OnPortChange, just as a text change
    // does.
    connect(row.port, &CMyEdit::separatorRefusalChanged, this, [this, r] { OnPortChange(r); });
    connect(row.port, &QLineEdit::textEdited, this, [this, r] {
        // Typing takes at most 5 characters again once a longer loaded text shrank.
        CMyEdit* port = rows_[r].port;
        // Only when it changes: a new limit rewrites the text and drops the undo steps.
        const int limit = std::max<int>(kPortLimit, static_cast<int>(port->text().size()));
        if (port->maxLength() != limit) port->setMaxLength(limit);
    });
    // activated is emitted only on a user's choice, not when code sets the index.
    connect(row.protocol, &QComboBox::activated, this, [this, r] {
        OnProtocolChange(r);
        ValidateRow(r, false);
    });
    connect(row.mode, &QComboBox::activated, this, [this, r] {
        OnWorkingModeChange(r);
        UpdateStartButton();
        ProposeIfIPv6(r, true);
    });
    connect(row.address, &QLineEdit::textChanged, this, [this, r] { SyncReadiness(r); });
    // eventFilter finds the row of these three widgets through RowOf.
    for (QWidget* w : std::initializer_list<QWidget*>{row.address, row.port, row.interface}) w->installEventFilter(this);
}

// --- Initialisation ---------------------------------------------------------

void CReceiver::OnInitDialog() {
    m_bSkipRowValidation = 0;
    m_bReceiving = 0;
    for (int r = 0; r < kRows; ++r) {
        // Tool ids 1..16 are the interface buttons and start with no tip; ids 17..32 are the row
        // buttons, whose tip is "Browse".
        SetToolText(r + 1, QString());
        SetToolText(r + 17, "Browse");
    }
    SetHeaderTips(true);
    for (int k = 0; k < 3; ++k) {
        headers_[k]->setText(headers_[k]->property("headerText").toString());
        headers_[k]->setCursorPosition(0);
        headers_[k]->m_bArrowCursor = 1;
        headers_[k]->m_bGreyBackground = 1;
        headers_[k]->m_bForwardToReceiverPage = 1;
        headers_[k]->m_bContextMenu = 0;
        headers_[k]->m_bNavyText = 1;
    }
    for (int r = 0; r < kRows; ++r) {
        Row& row = rows_[r];
        row.port->setMaxLength(kPortLimit);
        // Items are added in kModes order, so a mode's index is its place in that array.
        for (const char* m : kModes) row.mode->addItem(m);
        // TCP is index 0 and UDP is index 1.
        row.protocol->addItems({"TCP", "UDP"});
        row.address->Init(&m_AddressHistory);
        row.address->SetMode(16);
        row.address->setMaxLength(kAddressLimit);
        row.address->m_bRevalidate = 1;
    }
    // -1 matches no row label id, so ColourControls highlights no row.
    m_DragSource = -1;
    // Both cursors have their hotspot at pixel (1, 1) of a 32 by 32 picture.
    m_hCopyCursor = QCursor(QIcon(":/pages/copy_cnx.svg").pixmap(32, 32), 1, 1);
    m_hSelectionCursor = QCursor(QIcon(":/pages/selection.svg").pixmap(32, 32), 1, 1);
    for (CArrow* a : arrows_) a->m_bWhite = 0;
    m_bExportOpen = 0;
    // Export and Start buttons are set before the list builds its columns.
    UpdateExportButtons();
    UpdateStartButton();
    list_->UpdateColumns();
    for (int r = 0; r < kRows; ++r) {
        CMyEdit* port = rows_[r].port;
        port->m_bFilterOn = 1;
        port->m_bKeyFilter = 1;
        port->m_bIntegerField = 1;
        port->m_bBeepAndRed = 1;
        // Ports are accepted from 1 to 65535.
        port->m_fMin = 1.0f;
        port->m_fMax = 65535.0f;
    }
    timer_ = new QTimer(this);
    // Every 50 ms OnTimer moves the busy bar one step. Positions 0..100 make 101 ticks, about 5 s
    // per sweep.
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    timer_->start();
    busy_->SetRange(0, 100);
    busy_->SetPos(0);
    exportStatus_->m_bArrowCursor = 1;
    exportStatus_->m_bGreyBackground = 1;
    exportStatus_->m_bNavyText = 1;
    exportStatus_->m_bIgnoreClick = 1;
    // Colours come last, once the drag source and arrow flags are set.
    ColourControls();
}

void CReceiver::ColourControls() {
    // Rows that are not the drag source take the application's button colour as background.
    const QColor face = QApplication::palette().color(QPalette::Button);
    for (int k = 0; k < 3; ++k) {
        // A header is lit while its entry holds its own id, counted from IDC_RX_ADDRESS_HEADER;
        // its arrow then turns white.
        const bool lit = m_HighlightedHeader[k] == IDC_RX_ADDRESS_HEADER + k;
        SetColors(arrows_[k], lit ? kWhite : kNavy);
        arrows_[k]->m_bWhite = lit ? 1 : 0;
    }
    for (int r = 0; r < kRows; ++r) {
        const bool source = m_DragSource == IDC_RX_ROW_LABEL_FIRST + r;
        const QColor back = source ? nv::ToQColor(kNavy) : face;
        SetColors(rows_[r].label, source ? kWhite : kNavy, &back);
        SetColors(rows_[r].number, kNavy);
    }
    for (int s = 0; s < 5; ++s) SetColors(headings_[s], kNavy);
    for (QLabel* t : titles_) SetColors(t, kTitle);
    SetColors(exportGroup_, kTitle);
}

// --- Tooltips ---------------------------------------------------------------

QString CReceiver::ToolText(int toolId) const {
    // toolTexts_ is indexed by tool id directly. Ids outside 1..35 give an empty text.
    return (toolId >= 1 && toolId <= 35) ? toolTexts_[toolId] : QString();
}

void CReceiver::SetToolText(int toolId, const QString& text) {
    // Ids 1..16 map to the interface buttons, 17..32 to the row buttons and 33..35 to the three
    // headers. Example: id 20 is rows_[3].button, the button of Connection #04.
    if (toolId < 1 || toolId > 35) return;
    toolTexts_[toolId] = text;
    QWidget* tool = nullptr;
    if (toolId <= 16) {
        tool = rows_[toolId - 1].interface;
    } else if (toolId <= 32) {
        tool = rows_[toolId - 17].button;
    } else {
        tool = headers_[toolId - 33];
    }
    if (tool) nv::SetPlainToolTip(tool, text);
}

void CReceiver::SetHeaderTips(bool on) {
    const int ids[3] = {221, 222, 223};
    // Tip texts come from the string table as cp1252 text; off gives empty tips.
    for (int k = 0; k < 3; ++k) SetToolText(33 + k, on ? nv::FromCp1252(LoadStringText(ids[k])) : QString());
}

std::string CReceiver::RowDescription(int row) const {
    // Clamp keeps any row index inside m_RowData.
    return std::string(nv::FieldText(m_RowData[Clamp(row)].m_szDescription));
}

// --- Events -----------------------------------------------------------------

int CReceiver::RowOf(QObject* watched) const {
    // Linear search over the 16 rows; any other widget gives -1.
    for (int r = 0; r < kRows; ++r) {
        const Row& row = rows_[r];
        if (watched == row.address || watched == row.port || watched == row.interface) return r;
    }
    return -1;
}

bool CReceiver::eventFilter(QObject* watched, QEvent* event) {
    const int r = RowOf(watched);
    // Widgets of no row go straight to the base filter.
    if (r < 0) return QDialog::eventFilter(watched, event);
    const Row& row = rows_[r];
    if (watched == row.address) {
        // Enter in the address field is consumed, so it goes no further than OnAddressEnter.
        if (nv::pages::IsEnterKey(event)) {
            OnAddressEnter(r);
            return true;
        }
        // The focus-out handler is queued and the event is not consumed, so it still reaches the
        // base filter.
        nv::pages::QueueOnFocusOut(this, event, [this, r] { OnAddressKillFocus(r); });
    } else if (watched == row.port) {
        nv::pages::QueueOnFocusOut(this, event, [this, r] { OnPortChange(r); });
    } else if (watched == row.interface && nv::pages::HidesInterfaceTip(event, RowRecord(r))) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool CReceiver::event(QEvent* e) {
    if (e->type() == kRevalidateRowsEvent) {
        OnRevalidateAllRows();
        return true;
    }
    return QDialog::event(e);
}

// QDialog calls reject on Escape. Here it does not close the page: it cancels a row drag and
// repaints.
void CReceiver::reject() {
    m_DragSource = -1;
    ColourControls();
    update();
}

void CReceiver::OnRevalidateAllRows() {
    for (int r = 0; r < kRows; ++r) ValidateRow(r, false);
}

void CReceiver::SetWaitCursor(bool wait) { nv::pages::SetWaitCursor(wait); }

void CReceiver::SetAutoComplete(bool enabled) {
    nv::controls::SetAutoCompleteEnabled(enabled);
    // If there is no app data, the setting still reaches the controls but is not stored.
    if (CNetvolleyAppData* app = TheAppData()) app->m_bAutoCompleteEnabled = enabled ? 1 : 0;
}

void CReceiver::RequestMainStart(bool enable) {
    QWidget* main = nv::controls::MainWindow();
    if (!main) return;
    // The main window's button is found by object name. If either is missing, nothing happens.
    if (auto* b = main->findChild<CxSkinButton*>("IDC_START_ALL")) b->EnableWindow(enable);
}

void CReceiver::SetRunningLook(CxSkinButton* b, bool running) {
    // Running buttons take the fixed running colours; others take the system button face and text
    // colour 0.
    b->SetFaceColor(running ? kRunningFace : nv::GetSysColor(nv::SysColor::BtnFace));
    b->SetTextColor(running ? kRunningText : 0);
    b->update();
}

// --- Timer, Reset Display -----------------------------------------------------

void CReceiver::OnTimer() {
    // Wraps after 100: a position of 100 becomes 101 and is set back to 0.
    const int pos = busy_->GetPos() + 1;
    busy_->SetPos(pos > 100 ? 0 : pos);
}

void CReceiver::OnResetDisplay() {
    // Each store only needs to be atomic on its own; nothing is ordered with other data, so
    // relaxed order is enough.
    constexpr auto o = std::memory_order_relaxed;
    for (int i = 0; i < kRows; ++i) {
        RxCnxRuntime& r = g_RuntimeStatistics.RxCnx[i];
        // Rates are set to -1.0 and byte and packet counts to 0. Jitter mean and sequence errors
        // below are set to -1.
        for (auto* rate : {&r.TxBitRate, &r.RxBitRate, &r.TxPacketRate, &r.RxPacketRate}) rate->store(-1.0, o);
        for (auto* count : {&r.TxBytes, &r.RxBytes, &r.TxPackets, &r.RxPackets}) count->store(0, o);
        r.JitterMean.store(-1, o);
        r.SeqErrors.store(-1, o);
    }
    // The traffic windows are cleared once all rows are reset, and then every connection's display
    // is refreshed.
    nv::ClearReceiverTrafficWindows(g_RuntimeStatistics);
    RefreshAllCnx();
}
