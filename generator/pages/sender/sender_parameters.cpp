/*
 * Builds and runs the sender parameters page: sixteen rows of fields, with a header, background
 * stripes and mode buttons, whose handlers write straight into the sender records of g_Context.
 * The constructor creates every widget first, then connects each row's signals, then runs
 * OnInitDialog to set limits, filters, cursors and colours, because those steps need the widgets
 * to exist. It then publishes itself through pCSenderParameters and the list controls' row data
 * source, and the destructor withdraws both. An event filter on four fields of each row sends
 * Enter and focus-out to the row handlers. A posted custom event judges every row again.
 */
#include "generator/pages/sender/sender_parameters.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <utility>

#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/control_id.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/list_reading.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/painted_statics.h"
#include "generator/engine/interfaces.h"
#include "generator/pages/connection/config_cnx.h"
#include "generator/pages/connection/connection_page_rows.h"
#include "generator/pages/connection/ipv6_packet_size.h"
#include "generator/pages/connection/readiness_pages.h"
#include "generator/pages/sender/sender_stats_view.h"
#include "generator/pages/connection/traffic_dialogs.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/log/trace.h"
#include "platform/text/file_name.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/field_names.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"
#include "platform/ui/storable_text.h"

// Registers the pages_pictures resource set so the ":/pages/..." icons and cursors load; the
// constructor calls it before any widget or cursor is built.
static void InitPagesPictures() { Q_INIT_RESOURCE(pages_pictures); }

// Set by the constructor; the destructor clears it only when it still points at the page being
// destroyed.
CSenderParameters* pCSenderParameters = nullptr;
std::function<QString(QWidget*, const QString&, const QString&)> CSenderParameters::s_AskFileName;
std::function<int(CConfigCnx&)> CSenderParameters::s_RunConfigCnx;

namespace {

// Text colours: navy for row labels, headers and the last two titles, kTitle for the first two
// titles, white for the label of the drag source.
constexpr nv::COLORREF kNavy = nv::Rgb(0, 0, 128);
constexpr nv::COLORREF kTitle = nv::Rgb(128, 64, 64);
constexpr nv::COLORREF kWhite = nv::Rgb(255, 255, 255);

// Columns of a row (dialog units).
constexpr int kRowTop = 26;
// Row r starts at kRowTop + r * kRowHeight; row index 2 (Connection #03) starts at 26 + 24 = 50
// dialog units.
constexpr int kRowHeight = 12;
constexpr int kLabelX = 2, kLabelW = 60;
constexpr int kInterfaceX = 63;
constexpr int kDestX = 78, kDestW = 112;
constexpr int kProtoX = 192, kProtoW = 36;
constexpr int kArrowW = 10;  // a header's drop-down arrow, in pixels
constexpr int kPortX = 230, kPortW = 30;
constexpr int kFileX = 264, kFileW = 100;
constexpr int kBrowseX = 366, kBrowseW = 52;
constexpr int kTypeX = 420, kTypeW = 40;
constexpr int kParamsX = 462, kParamsW = 64;
constexpr int kOnOffX = 528, kOnOffW = 28;
constexpr int kBraceX = 557, kBraceW = 8;
constexpr int kPageW = 565, kPageH = 246;

// Maximum lengths for typed text. Longer texts loaded by the code raise a field's limit instead
// (see the port textEdited handler and OnBrowseFile).
constexpr int kPortLimit = 5;
constexpr int kFileLimit = 259;
constexpr int kDestinationLimit = 89;

// Posted events of this type reach event(), which runs OnRevalidateAllRows instead of passing them
// to QDialog.
const QEvent::Type kRevalidateRowsEvent = static_cast<QEvent::Type>(QEvent::User + WM_REVALIDATE_ROWS);

// One-based, two-digit row number: row 0 gives "01" and row 15 gives "16". It is used in object
// names and captions.
QString Nn(int r) { return QString::asprintf("%02d", r + 1); }

// Sets the object name, control id and geometry in one step and returns the same pointer with its
// derived type, so callers can keep the typed widget.
template <class W>
W* Place(W* w, const QString& name, int id, const QRect& r) {
    w->setObjectName(name);
    nv::SetCtrlId(w, id);
    w->setGeometry(r);
    return w;
}

// Always sets the text colour. A background is set only when one is passed, and autofill is then
// switched on so the window colour is actually painted.
void SetColors(QWidget* w, nv::COLORREF text, const QColor* back = nullptr) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, nv::ToQColor(text));
    if (back) {
        pal.setColor(QPalette::Window, *back);
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
}

}  // namespace

// Order matters here: the widgets must exist before OnInitDialog and the mouse tracking set-up
// touch them, and the row data source must be registered before any list control asks for it.
CSenderParameters::CSenderParameters(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_SENDER_PARAMETERS");
    nv::SetCtrlId(this, IDD_SENDER_PARAMETERS);
    // Qt::Widget embeds the dialog as a child page rather than a separate top-level window.
    setWindowFlags(Qt::Widget);
    InitPagesPictures();
    // All rows start as On, matching index 0 ("On") of each On/Off box.
    for (auto& on : rowOn_) on.store(true);
    BuildControls();
    pCSenderParameters = this;
    // The list controls read row state through this lambda; any row outside 0..15 gives null.
    CMyListCtrl2::SetSenderRowDataSource([this](int row) -> const nv::ACEditRowData* {
        return (row >= 0 && row < kRows) ? &m_RowData[row] : nullptr;
    });
    OnInitDialog();
    // Moves over the page, its row labels and header arrows (which pass
    // them on) reach the row label and header feedback; the header fields
    // forward theirs.
    setMouseTracking(true);
    for (CMyEdit* h : headers_) h->setMouseTracking(true);
    for (CArrow* a : arrows_) a->setMouseTracking(true);
    for (Row& row : rows_) row.label->setMouseTracking(true);
    // Paired with UnregisterRowCommandsPage in the destructor.
    RegisterRowCommandsPage(0, this);
}

CSenderParameters::~CSenderParameters() {
    UnregisterRowCommandsPage(0, this);
    // Only the page that is still registered clears the globals, so a newer page's registration
    // stays in place.
    if (pCSenderParameters == this) {
        pCSenderParameters = nullptr;
        CMyListCtrl2::SetSenderRowDataSource({});
    }
}

// Pushes every row's current invalid mark at once, so a newly attached readiness object starts out
// consistent. A null pointer just detaches.
void CSenderParameters::SetReadiness(PagesReadiness* readiness) {
    readiness_ = readiness;
    if (readiness_)
        for (int r = 0; r < kRows; ++r) readiness_->SetSenderAddressInvalid(r, m_RowData[r].m_bAddressInvalid != 0);
}

// Clamp keeps the index inside the record array: -1 reads row 0 and 20 reads row 15.
CnxParameters& CSenderParameters::RowRecord(int row) const { return g_Context.SenderCnx[Clamp(row)]; }

bool CSenderParameters::Running(int row) const {
    // A relaxed load is enough, because only the flag's value is read here.
    return g_RuntimeStatistics.Cnx[Clamp(row)].Running.load(std::memory_order_relaxed) != 0;
}

// --- Construction -----------------------------------------------------------

void CSenderParameters::BuildControls() {
    // Builds the header, then the stripes, then the rows, then the mode controls. Signals are
    // connected only after everything exists, since handlers may reach any widget.
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    // The rows are laid out in the main dialog's units; their texts take a
    // point less so that the row numbers and button captions fit.
    QFont font = du.font();
    font.setPointSize(8);
    setFont(font);
    resize(du.Size(kPageW, kPageH));
    BuildHeader();
    // The left stripe covers the label through port columns, kPortX + kPortW + 2 = 262 units wide.
    // The right stripe runs from 262 to the brace, 557 - 264 + 2 = 295 units. Both are 12 * 16 =
    // 192 units high.
    stripes_[0] = Place(new CMyListCtrl2(this), "IDC_SP_STRIPES_LEFT", IDC_SP_STRIPES_LEFT,
                        du.Rect(0, kRowTop, kPortX + kPortW + 2, kRowHeight * kRows));
    stripes_[1] = Place(new CMyListCtrl2(this), "IDC_SP_STRIPES_RIGHT", IDC_SP_STRIPES_RIGHT,
                        du.Rect(kFileX - 2, kRowTop, kBraceX - kFileX + 2, kRowHeight * kRows));
    for (int r = 0; r < kRows; ++r) BuildRow(r);
    BuildModeControls();
    for (int r = 0; r < kRows; ++r) ConnectRow(r);
}

void CSenderParameters::BuildHeader() {
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    titles_[0] = Place(new QLabel("Destination Parameters", this), "IDC_SP_DESTINATION_TITLE",
                       IDC_SP_DESTINATION_TITLE, du.Rect(kDestX, 2, 160, 10));
    titles_[1] = Place(new QLabel("Save the Received Data", this), "IDC_SP_SAVE_TITLE", IDC_SP_SAVE_TITLE,
                       du.Rect(kFileX, 2, 150, 10));
    titles_[2] = Place(new QLabel("Traffic Generator", this), "IDC_SP_GENERATOR_TITLE", IDC_SP_GENERATOR_TITLE,
                       du.Rect(kTypeX, 2, 120, 10));
    titles_[3] = Place(new QLabel("Filename", this), "IDC_SP_FILENAME_TITLE", IDC_SP_FILENAME_TITLE,
                       du.Rect(kFileX, 14, 60, 10));
    // One entry for each header column: the caption, the names and ids of the field and its arrow,
    // and the column's position and width.
    struct Head {
        const char* text;
        const char* name;
        int id;
        const char* arrowName;
        int arrowId;
        int x, w;
    } heads[3] = {{"IP Address or Host Name", "IDC_SP_ADDRESS_HEADER", IDC_SP_ADDRESS_HEADER, "IDC_SP_ADDRESS_ARROW",
                   IDC_SP_ADDRESS_ARROW, kDestX, kDestW},
                  {"Port", "IDC_SP_PORT_HEADER", IDC_SP_PORT_HEADER, "IDC_SP_PORT_ARROW", IDC_SP_PORT_ARROW, kPortX,
                   kPortW},
                  {"Protocol", "IDC_SP_PROTOCOL_HEADER", IDC_SP_PROTOCOL_HEADER, "IDC_SP_PROTOCOL_ARROW",
                   IDC_SP_PROTOCOL_ARROW, kProtoX, kProtoW}};
    for (int k = 0; k < 3; ++k) {
        // The header's box spans its column; its drop-down arrow stands inside
        // it at the right end, the arrow's triangle (its rows 8 to 11) on the
        // box's middle, and the text keeps clear of it.
        const QRect box = du.Rect(heads[k].x, 13, heads[k].w, 11);
        headers_[k] = Place(new CMyEdit(this), heads[k].name, heads[k].id, box);
        nv::ReadAsMenuHeading(headers_[k]);  // a heading that opens a menu, not a field
        headers_[k]->setTextMargins(0, 0, kArrowW, 0);
        headers_[k]->setText(heads[k].text);
        headers_[k]->setAccessibleName(QString::fromLatin1(heads[k].text));
        headers_[k]->setReadOnly(true);
        // The headers look and act as captions: arrow cursor, grey background, navy text and no
        // context menu. Their mouse events go to the page, which drives the header menus.
        headers_[k]->m_bArrowCursor = 1;
        headers_[k]->m_bGreyBackground = 1;
        headers_[k]->m_bForwardToSenderPage = 1;
        headers_[k]->m_bNavyText = 1;
        headers_[k]->m_bContextMenu = 0;
        // Tab navigation skips the headers.
        headers_[k]->setFocusPolicy(Qt::NoFocus);
        arrows_[k] = Place(new CArrow(this), heads[k].arrowName, heads[k].arrowId,
                           QRect(box.right() - kArrowW, box.center().y() - 9, kArrowW, 12));
    }
}

void CSenderParameters::BuildRow(int r) {
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    const int y = kRowTop + r * kRowHeight;
    Row& row = rows_[r];
    row.label = Place(new QLabel(QString("Connection #") + Nn(r), this), "IDC_SP_ROW_LABEL_" + Nn(r),
                      IDC_SP_ROW_LABEL_FIRST + r, du.Rect(kLabelX, y + 1, kLabelW, 10));
    // The interface button is placed at a dialog-unit position but has a fixed pixel size of 22 by
    // 18.
    row.interface = Place(new QPushButton(this), "IDC_SP_INTERFACE_" + Nn(r), IDC_SP_INTERFACE_FIRST + r,
                          QRect(du.X(kInterfaceX), du.Y(y) + 1, 22, 18));
    QIcon icon;
    // Normal and Active share one picture and Disabled uses another, so a disabled row shows a
    // different icon.
    icon.addFile(":/pages/247.svg", QSize(18, 14), QIcon::Normal);
    icon.addFile(":/pages/247.svg", QSize(18, 14), QIcon::Active);
    icon.addFile(":/pages/248.svg", QSize(18, 14), QIcon::Disabled);
    row.interface->setIcon(icon);
    row.interface->setIconSize(QSize(18, 14));
    row.interface->setFlat(true);
    row.destination = Place(new CACEdit(this), "IDC_SP_DESTINATION_" + Nn(r), IDC_SP_DESTINATION_FIRST + r,
                            du.Rect(kDestX, y, kDestW, 11));
    // The field reads and writes m_RowData[r], the same state the list controls reach through the
    // row data source.
    row.destination->SetRowData(&m_RowData[r]);
    row.protocol = Place(new CMyComboBox(this), "IDC_SP_PROTOCOL_" + Nn(r), IDC_SP_PROTOCOL_FIRST + r,
                         du.Rect(kProtoX, y, kProtoW, 11));
    // OnInitDialog removes the last item, so each row finally offers TCP, UDP and ICMP.
    row.protocol->addItems({"TCP", "UDP", "ICMP", "SCTP"});
    row.port = Place(new CMyEdit(this), "IDC_SP_PORT_" + Nn(r), IDC_SP_PORT_FIRST + r, du.Rect(kPortX, y, kPortW, 11));
    row.file = Place(new CMyEdit(this), "IDC_SP_FILE_" + Nn(r), IDC_SP_FILE_FIRST + r, du.Rect(kFileX, y, kFileW, 11));
    nv::KeepStorable(row.file);
    row.browse = Place(new QPushButton(QString("Browse #") + Nn(r), this), "IDC_SP_BROWSE_" + Nn(r),
                       IDC_SP_BROWSE_FIRST + r, du.Rect(kBrowseX, y, kBrowseW, 11));
    // Generator type ids come from a per-row table rather than a first id plus r.
    row.type = Place(new CMyEdit(this), "IDC_SP_GENERATOR_TYPE_" + Nn(r), IDC_SP_GENERATOR_TYPE[r],
                     du.Rect(kTypeX, y, kTypeW, 11));
    row.type->setReadOnly(true);
    row.parameters = Place(new QPushButton(QString("Parameters #") + Nn(r), this), "IDC_SP_PARAMETERS_" + Nn(r),
                           IDC_SP_PARAMETERS_FIRST + r, du.Rect(kParamsX, y, kParamsW, 11));
    for (QPushButton* b : {row.browse, row.parameters}) b->setStyleSheet("QPushButton { padding: 0px 1px; }");
    row.onOff = Place(new CMyComboBox(this), "IDC_SP_ON_OFF_" + Nn(r), IDC_SP_ON_OFF_FIRST + r,
                      du.Rect(kOnOffX, y, kOnOffW, 11));
    row.onOff->addItems({"On", "Off"});
    NameRowFields(r);
}

// A screen reader names each field of a row by its column and its row.
void CSenderParameters::NameRowFields(int r) {
    const Row& row = rows_[r];
    const std::pair<QWidget*, const char*> fields[] = {
        {row.interface, "Interface"}, {row.destination, "IP Address or Host Name"}, {row.protocol, "Protocol"},
        {row.port, "Port"},           {row.file, "Filename"},                        {row.type, "Traffic Generator"},
        {row.onOff, "On or Off"}};
    for (const auto& [field, column] : fields) field->setAccessibleName(nv::RowFieldName(QString::fromLatin1(column), r));
}

void CSenderParameters::BuildModeControls() {
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    // The mode controls sit 6 units below the last row: 26 + 16 * 12 + 6 = 224.
    const int y = kRowTop + kRows * kRowHeight + 6;
    unitary_ = Place(new CMyButton("Unitary Mode", this), "IDC_SP_UNITARY_MODE", IDC_SP_UNITARY_MODE,
                     du.Rect(kFileX + 60, y, 70, 12));
    automatic_ = Place(new CMyButton("Automatic Mode", this), "IDC_SP_AUTOMATIC_MODE", IDC_SP_AUTOMATIC_MODE,
                       du.Rect(kTypeX - 20, y, 76, 12));
    // The two buttons do not uncheck each other on their own; OnUnitaryMode and OnAutomaticMode
    // handle their state.
    unitary_->setAutoExclusive(false);
    automatic_->setAutoExclusive(false);
    autoParameters_ = Place(new QPushButton("[P]", this), "IDC_SP_AUTO_PARAMETERS", IDC_SP_AUTO_PARAMETERS,
                            du.Rect(kParamsX + 20, y - 1, 24, 14));
    // The brace spans the full height of all sixteen rows.
    brace_ = Place(new CMetafile(this), "IDC_SP_BRACE", IDC_SP_BRACE,
                   du.Rect(kBraceX, kRowTop, kBraceW, kRowHeight * kRows));
    connect(unitary_, &QAbstractButton::clicked, this, [this] { OnUnitaryMode(); });
    connect(automatic_, &QAbstractButton::clicked, this, [this] { OnAutomaticMode(); });
    connect(autoParameters_, &QPushButton::clicked, this, [this] { OnAutomaticParameters(); });
}

void CSenderParameters::ConnectRow(int r) {
    Row& row = rows_[r];
    connect(row.interface, &QPushButton::clicked, this, [this, r] { OnSelectInterface(r); });
    connect(row.browse, &QPushButton::clicked, this, [this, r] { OnBrowseFile(r); });
    // The port is judged again both when its text changes and when the field's separator refusal
    // state changes.
    connect(row.port, &QLineEdit::textChanged, this, [this, r] { OnPortChange(r); });
    connect(row.port, &CMyEdit::separatorRefusalChanged, this, [this, r] { OnPortChange(r); });
    // A loaded port text "123456" sets the limit to 6; after editing down to "1234" the limit
    // returns to max(5, 4) = 5.
    connect(row.port, &QLineEdit::textEdited, this, [this, r] {
        // Typing takes at most 5 characters again once a longer loaded text shrank.
        CMyEdit* port = rows_[r].port;
        // Only when it changes: a new limit rewrites the text and drops the undo steps.
        const int limit = std::max<int>(kPortLimit, static_cast<int>(port->text().size()));
        if (port->maxLength() != limit) port->setMaxLength(limit);
    });
    // activated fires only on a user choice, not on setCurrentIndex, so loading values does not
    // call these handlers.
    connect(row.protocol, &QComboBox::activated, this, [this, r] { OnProtocolChange(r); });
    connect(row.file, &QLineEdit::textChanged, this, [this, r] { OnFileNameChange(r); });
    connect(row.parameters, &QPushButton::clicked, this, [this, r] { OnGeneratorParameters(r); });
    connect(row.onOff, &QComboBox::activated, this, [this, r] { OnAutomaticOnOff(r); });
    // Only the "changed" notification is handled; all others are ignored.
    connect(row.destination, &CACEdit::autoCompleteNotify, this, [this, r](int wParam, int) {
        if (wParam == kAcNotifyChanged) OnAddressChanged(r);
    });
    // These four fields go through eventFilter, which finds their row with RowOf.
    for (QWidget* w : std::initializer_list<QWidget*>{row.destination, row.port, row.file, row.interface})
        w->installEventFilter(this);
}

// --- Initialisation ---------------------------------------------------------

void CSenderParameters::OnInitDialog() {
    m_bDragCopyAllowed = 1;
    m_bSkipRowValidation = 0;
    // Tool ids 1..16 (interface buttons) start with empty tips.
    for (int r = 0; r < kRows; ++r) SetToolText(r + 1, QString());
    SetToolText(17, nv::FromCp1252(LoadStringText(IDS_PARAMETERS_TIP)));
    SetHeaderTips(true);
    for (int r = 0; r < kRows; ++r) {
        Row& row = rows_[r];
        row.port->setMaxLength(kPortLimit);
        row.file->setMaxLength(kFileLimit);
        // All sixteen destination fields share one address history list.
        row.destination->Init(&m_AddressHistory);
        row.destination->SetMode(16);
        // The record keeps 89 characters and a terminator.
        row.destination->setMaxLength(kDestinationLimit);
        row.destination->m_bRevalidate = 1;
    }
    // No row label is the drag source yet; ColourControls reads this value.
    m_DragSource = -1;
    // Both cursors take their hotspot at (1, 1) of a 32 by 32 picture.
    m_hCopyCursor = QCursor(QIcon(":/pages/copy_cnx.svg").pixmap(32, 32), 1, 1);
    m_hSelectionCursor = QCursor(QIcon(":/pages/selection.svg").pixmap(32, 32), 1, 1);
    brace_->m_rcWindow = QRect(QPoint(0, 0), brace_->size());
    for (CArrow* a : arrows_) a->m_bWhite = 0;
    // The stripes are lowered behind the row controls so they paint as background.
    for (CMyListCtrl2* s : stripes_) {
        s->m_bAddressMode = false;
        s->m_bSeparatorMode = false;
        s->UpdateRows();
        s->lower();
    }
    for (int r = 0; r < kRows; ++r) {
        Row& row = rows_[r];
        row.port->m_bFilterOn = 1;
        row.port->m_bKeyFilter = 1;
        row.port->m_bIntegerField = 1;
        row.port->m_bBeepAndRed = 1;
        // Port values are limited to 1..65535.
        row.port->m_fMin = 1.0f;
        row.port->m_fMax = 65535.0f;
        // The generator type and file fields share the caption look: arrow cursor, navy text,
        // clicks ignored and no context menu.
        for (CMyEdit* e : {row.type, row.file}) {
            e->m_bArrowCursor = 1;
            e->m_bNavyText = 1;
            e->m_bIgnoreClick = 1;
            e->m_bContextMenu = 0;
        }
        // Drops the last protocol, SCTP, from each row's box.
        row.protocol->removeItem(row.protocol->count() - 1);
    }
    ColourControls();
}

// The drag source row's label is drawn white on navy, and every other label navy on the button
// face colour.
void CSenderParameters::ColourControls() {
    const QColor face = QApplication::palette().color(QPalette::Button);
    for (int r = 0; r < kRows; ++r) {
        const bool source = m_DragSource == IDC_SP_ROW_LABEL_FIRST + r;
        const QColor back = source ? nv::ToQColor(kNavy) : face;
        SetColors(rows_[r].label, source ? kWhite : kNavy, &back);
    }
    SetColors(titles_[0], kTitle);
    SetColors(titles_[1], kTitle);
    SetColors(titles_[2], kNavy);
    SetColors(titles_[3], kNavy);
}

// toolTexts_ has 21 slots and slot 0 is never used; any id outside 1..20 gives an empty string.
QString CSenderParameters::ToolText(int toolId) const {
    return (toolId >= 1 && toolId <= 20) ? toolTexts_[toolId] : QString();
}

// Maps a tool id to its widget: 1..16 to interface button id-1, 17 to "[P]", 18..20 to headers
// 0..2, so 19 gives the port header. The text is stored even when the widget is still null.
void CSenderParameters::SetToolText(int toolId, const QString& text) {
    if (toolId < 1 || toolId > 20) return;
    toolTexts_[toolId] = text;
    QWidget* tool = nullptr;
    if (toolId <= kRows) {
        tool = rows_[toolId - 1].interface;
    } else if (toolId == 17) {
        tool = autoParameters_;
    } else {
        tool = headers_[toolId - 18];
    }
    if (tool) nv::SetPlainToolTip(tool, text);
}

// Passing false clears all three header tips.
void CSenderParameters::SetHeaderTips(bool on) {
    const int ids[3] = {IDS_COPY_ADDRESS_TIP, IDS_CHANGE_PORT_TIP, IDS_SELECT_PROTOCOL_TIP};
    for (int k = 0; k < 3; ++k) SetToolText(18 + k, on ? nv::FromCp1252(LoadStringText(ids[k])) : QString());
}

// --- Events -----------------------------------------------------------------

int CSenderParameters::RowOf(QObject* watched) const {
    for (int r = 0; r < kRows; ++r) {
        const Row& row = rows_[r];
        if (watched == row.destination || watched == row.port || watched == row.file || watched == row.interface)
            return r;
    }
    return -1;
}

// Enter in a destination is consumed after OnDestinationEnter. Focus-out handlers are handed to
// QueueOnFocusOut while the event still reaches QDialog. The interface button's event is swallowed
// only when HidesInterfaceTip says so.
bool CSenderParameters::eventFilter(QObject* watched, QEvent* event) {
    const int r = RowOf(watched);
    if (r < 0) return QDialog::eventFilter(watched, event);
    const Row& row = rows_[r];
    if (watched == row.destination) {
        if (nv::pages::IsEnterKey(event)) {
            OnDestinationEnter(r);
            return true;
        }
        nv::pages::QueueOnFocusOut(this, event, [this, r] { OnDestinationKillFocus(r); });
    } else if (watched == row.port) {
        nv::pages::QueueOnFocusOut(this, event, [this, r] { OnPortChange(r); });
    } else if (watched == row.file) {
        nv::pages::QueueOnFocusOut(this, event, [this, r] { OnFileNameKillFocus(r); });
    } else if (watched == row.interface && nv::pages::HidesInterfaceTip(event, RowRecord(r))) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool CSenderParameters::event(QEvent* e) {
    if (e->type() == kRevalidateRowsEvent) {
        OnRevalidateAllRows();
        return true;
    }
    return QDialog::event(e);
}

// Judges every row without forcing.
void CSenderParameters::OnRevalidateAllRows() {
    for (int r = 0; r < kRows; ++r) ValidateRow(r, false);
}

void CSenderParameters::SetWaitCursor(bool wait) { nv::pages::SetWaitCursor(wait); }

void CSenderParameters::EnableModeRadios(bool enable) {
    unitary_->setEnabled(enable);
    automatic_->setEnabled(enable);
}

void CSenderParameters::EnableAutomaticParameters(bool enable) { autoParameters_->setEnabled(enable); }

// Clamp keeps out-of-range rows within the array; the text comes from the row state's description
// field.
std::string CSenderParameters::RowDescription(int row) const {
    const nv::ACEditRowData& d = m_RowData[Clamp(row)];
    return std::string(nv::FieldText(d.m_szDescription));
}

// --- Interface, file and generator handlers ---------------------------------

void CSenderParameters::OnSelectInterface(int row) {
    // The IP version is saved before the dialog so a change made in it can be detected afterwards.
    CnxParameters& rec = RowRecord(row);
    const int32_t version = rec.IpVersion;
    const int result = nv::pages::RunInterfaceDialog(row, rec, m_RowData[row].m_bAddressInvalid != 0, g_SenderInterfaces[row], this,
                                                     s_RunConfigCnx);
    if (result == QDialog::Accepted) {
        rows_[row].destination->m_bRevalidate = 1;
        // Forcing is requested only when the IP version stayed the same or the protocol is SCTP.
        ValidateRow(row, rec.IpVersion == version || rec.Protocol == nv::kProtocolSctp);
        const QString description = nv::FromCp1252(RowDescription(row));
        // With state 0 the tip gets the formatted interface prefix holding the row number before
        // the description; otherwise it shows the description alone.
        if (g_RuntimeStatistics.Cnx[row].State.load(std::memory_order_relaxed) == 0) {
            SetToolText(row + 1,
                        QString::asprintf(LoadStringText(IDS_INTERFACE_TIP), row + 1) + description);
        } else {
            SetToolText(row + 1, description);
        }
    }
    // The button is released and the mode applied again whether the dialog was accepted or not.
    rows_[row].interface->setDown(false);
    ApplyMode(g_Context.UnitaryMode != 0);
}

void CSenderParameters::OnFileNameChange(int row) {
    CnxParameters& rec = RowRecord(row);
    const QString text = rows_[row].file->text();
    // An empty field clears the record's file name and skips the checks.
    if (text.isEmpty()) {
        rec.DataFileName[0] = '\0';
        return;
    }
    std::string name;
    if (nv::RecordFileName(text.toStdString(), sizeof rec.DataFileName, name)) {
        nv::CopyToField(rec.DataFileName, name);
    } else {
        // When the name cannot be stored, the record keeps its previous file name and only a trace
        // is written.
        WriteTrace(TRACE_ERROR, "Sender #%02d: file name not kept, a context cannot hold it", row + 1);
    }
}

void CSenderParameters::OnFileNameKillFocus(int row) {
    CMyEdit* edit = rows_[row].file;
    if (edit->text().isEmpty()) return;
    // Moves the cursor to the last character, so a 10-character name puts it at position 9; an
    // empty field returns early.
    edit->setCursorPosition(static_cast<int>(edit->text().size()) - 1);
    OnFileNameChange(row);
}

void CSenderParameters::OnBrowseFile(int row) {
    CnxParameters& rec = RowRecord(row);
    const QString title = QString::asprintf("%s for connection #%2.2d", "Netvolley V2 Zentrel - Destination File name",
                                            row + 1);
    QString start = QString::fromStdString(g_ContextFilesFolder);
    const std::string current = nv::FileSystemName(nv::FieldText(rec.DataFileName));
    // The dialog starts in the context files folder, with the current file's base name when the
    // record has one.
    if (!current.empty()) start += "/" + QFileInfo(QString::fromStdString(current)).fileName();
    const QString chosen = s_AskFileName ? s_AskFileName(this, title, start)
                                         : QFileDialog::getSaveFileName(this, title, start, "All files (*)");
    // Cancelling returns an empty string, which changes nothing, as does a name refused by
    // RefuseUnstorable.
    if (chosen.isEmpty() || nv::RefuseUnstorable(chosen, this)) return;
    std::string name;
    if (!nv::RecordFileName(chosen.toStdString(), sizeof rec.DataFileName, name)) {
        nv::ShowMessage("The file name \"" + chosen +
                            "\" is longer than 259 bytes or holds characters that a context cannot keep.\n"
                            "The file name of the connection is not changed.",
                        nv::MessageIcon::Warning);
        return;
    }
    nv::CopyToField(rec.DataFileName, name);
    CMyEdit* edit = rows_[row].file;
    // The limit is raised to the chosen length first, so a 300-character path is not cut by the
    // 259 limit when set.
    edit->setMaxLength(std::max<int>(kFileLimit, static_cast<int>(chosen.size())));
    edit->setText(nv::FromCp1252Field(rec.DataFileName, sizeof rec.DataFileName));
    OnFileNameKillFocus(row);
}

void CSenderParameters::OnGeneratorParameters(int row) {
    TrafficParameterDialogs* dialogs = CurrentTrafficParameterDialogs();
    // With no dialogs object, or when RunUnitary returns false, the row is left as it was.
    if (dialogs && dialogs->RunUnitary(row, true, nullptr)) {
        RowUpdateHook(row);
        ShowGeneratorType(row);
    }
}

void CSenderParameters::OnAutomaticParameters() {
    if (TrafficParameterDialogs* dialogs = CurrentTrafficParameterDialogs()) dialogs->RunAutomatic(nullptr);
}

void CSenderParameters::OnAutomaticOnOff(int row) {
    // Index 0 is "On". The record stores the opposite as SenderOff, and rowOn_ keeps a copy other
    // threads can read.
    const bool on = rows_[row].onOff->currentIndex() == 0;
    RowRecord(row).SenderOff = on ? 0 : 1;
    rowOn_[row].store(on, std::memory_order_relaxed);
    if (stats_) stats_->RefreshCnx(row);
}

void CSenderParameters::OnAddressChanged(int row) {
    // An emptied destination disables the row's Start button; the statistics row is refreshed in
    // every case once stats_ is set.
    if (rows_[row].destination->text().isEmpty() && stats_) stats_->DisableStartButton(row);
    if (stats_) stats_->RefreshCnx(row);
}
