/*
 * Builds the export parameters dialog from dialog-unit positions and fills it from one
 * ExportParameters block. While the user edits, the block's AnyCnxSelected and AnyColumnSelected
 * flags are kept in step with the check boxes, and OK is enabled only when there is a file name, a
 * ticked connection, a ticked column and a positive maximum size. OK with the export off only
 * clears AutoExport. Otherwise it turns the name into its record form, refuses the other side's
 * export file, opens or creates the file and checks its size, and only then writes the controls
 * back into the block. SetBlock must come before OnInitDialog; ExportDialogExec::Run does both in
 * that order and runs the dialog modally.
 */
#include "generator/pages/export/export_sender_stats.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/shared/column_names.h"
#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/group_box.h"
#include "generator/controls/my_edit.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/export/export_file.h"
#include "platform/text/file_name.h"
#include "platform/text/fixed_text.h"
#include "platform/text/user_file.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"
#include "platform/ui/storable_text.h"

// Empty unless set, in which case Browse opens a QFileDialog instead.
std::function<QString(QWidget*, const QString&, const QString&)> CExportSenderStats::s_AskFileName;

namespace {

// Navy colours the outer frames and their titles; brown colours the inner groups and the enable
// box.
constexpr nv::COLORREF kNavy = nv::Rgb(0, 0, 128);
constexpr nv::COLORREF kBrown = nv::Rgb(128, 64, 64);

// Connection boxes: four columns of four.
constexpr int kCnxX[4] = {23, 47, 69, 96};
constexpr int kCnxY[4] = {141, 152, 163, 174};
// Column boxes: the first four sending, the next four receiving, then others.
struct ColumnPlace {
    int id, x, y;
};
// Entry j gives column box j its control id and its dialog-unit position; the ids run 1920 to
// 1930, then 2000 and 2001.
constexpr ColumnPlace kColumnPlaces[CExportSenderStats::kColumns] = {
    {1920, 150, 92},  {1921, 150, 104}, {1922, 150, 116}, {1923, 150, 128}, {1924, 267, 92},
    {1925, 267, 104}, {1926, 267, 116}, {1927, 267, 128}, {1928, 150, 152}, {1929, 150, 164},
    {1930, 150, 176}, {2000, 267, 152}, {2001, 267, 164}};

// Loads a string-table entry and converts it from CP1252.
QString Str(int id) { return nv::FromCp1252(LoadStringText(id)); }

template <typename W>
W* Place(W* w, const nv::DialogUnits& du, int id, int x, int y, int cx, int cy) {
    w->setGeometry(du.Rect(x, y, cx, cy));
    nv::SetCtrlId(w, id);
    w->setObjectName(QString::number(id));
    return w;
}

void SetTextColor(QWidget* w, nv::COLORREF c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, nv::ToQColor(c));
    p.setColor(QPalette::ButtonText, nv::ToQColor(c));
    // A disabled input keeps the grey text.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) p.setColor(g, QPalette::Text, nv::ToQColor(c));
    w->setPalette(p);
}

// The group box gets its caption colour through SetCaptionColors and, through the palette, the
// same colour for its text.
CSxGroupBox* Group(QWidget* parent, const nv::DialogUnits& du, int id, const char* title, QRect r,
                   nv::COLORREF color) {
    auto* g = Place(new CSxGroupBox(QString::fromLatin1(title), parent), du, id, r.x(), r.y(), r.width(),
                    r.height());
    g->PreSubclassWindow();
    g->SetCaptionColors(color, 0, false);
    SetTextColor(g, color);
    return g;
}

// strtol of the edit's text, as the stored maximum is read.
long ReadMax(const QString& text) { return std::strtol(text.toLatin1().constData(), nullptr, 10); }

}  // namespace

namespace nv {

bool SameExportFile(const std::string& a, const std::string& b) {
    // An empty name never matches, even when both are empty.
    if (a.empty() || b.empty()) return false;
    // The cleaned absolute paths compare even for files that do not exist yet.
    const QString ca = QDir::cleanPath(QFileInfo(QString::fromStdString(a)).absoluteFilePath());
    const QString cb = QDir::cleanPath(QFileInfo(QString::fromStdString(b)).absoluteFilePath());
    if (ca == cb) return true;
    struct stat sa {}, sb {};
    // stat follows symbolic links, so a link and its target, or two hard links, compare equal by
    // device and inode; if either file is missing the answer is false.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace nv

CExportSenderStats::CExportSenderStats(QWidget* parent) : QDialog(parent) {
    nv::SetCtrlId(this, kIdd);
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    setFont(nv::WindowFont());
    // Fixed at 387 x 229 dialog units; it grows once more below, after the shift.
    setFixedSize(du.X(387), du.Y(229));
    setWindowTitle(QStringLiteral("Netvolley V2 Zentrel - Export Sender Statistics"));
    BuildFrame();
    BuildConnectionBoxes();
    BuildColumnBoxes();
    BuildButtons();
    // The template's frame starts on the dialog's top edge, where its title
    // would touch it: everything moves down a little, the dialog grows as
    // much.
    const int down = du.Y(3);
    // Every control is created with the dialog as its parent (the group boxes are siblings of
    // their check boxes, not their parents), so moving the direct children moves everything.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->move(w->x(), w->y() + down);
    setFixedSize(width(), height() + down);
}

void CExportSenderStats::BuildFrame() {
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    // The frame starts at y 0, the edge the shift below moves away from.
    frame_ = Group(this, du, 2004, "Export Statistics", QRect(4, 0, 378, 203), kNavy);
    description_ = Place(new QLabel(this), du, 2008, 10, 9, 367, 32);
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    enable_ = Place(new QCheckBox(QStringLiteral("Enable the Automatic Exportation Mechanism (AEM)"), this), du, 1989,
                    10, 43, 172, 10);
    SetTextColor(enable_, kBrown);
    // Toggling the box enables or disables every other parameter through OnAutoExport.
    connect(enable_, &QCheckBox::toggled, this, [this] { OnAutoExport(); });
    fileLabel_ = Place(new QLabel(QStringLiteral("Filename:"), this), du, 1915, 8, 58, 31, 9);
    fileName_ = Place(new QLineEdit(this), du, 1914, 41, 57, 278, 12);
    // The length limit may later be raised by Browse for a longer chosen path.
    fileName_->setMaxLength(static_cast<int>(nv::kExportFileNameMax));
    // The filter catches focus-out to move the caret (OnKillFocusFileName).
    fileName_->installEventFilter(this);
    nv::KeepStorable(fileName_);
    // Every change of the name or of the size re-evaluates the OK button.
    connect(fileName_, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    browse_ = Place(new QPushButton(QStringLiteral("Browse"), this), du, 3, 327, 56, 50, 14);
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
    maxSizeLabel_ = Place(new QLabel(QStringLiteral("Max Size (1 to 999 MB):"), this), du, 1935, 8, 78, 80, 8);
    // The numeric filter of this field is configured only in OnInitDialog.
    maxSize_ = Place(new CMyEdit(this), du, 1933, 89, 76, 40, 13);
    connect(maxSize_, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
}

void CExportSenderStats::BuildConnectionBoxes() {
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    cnxGroup_ = Group(this, du, 1916, "Connections to export", QRect(9, 100, 120, 97), kNavy);
    all_ = Place(new QPushButton(QStringLiteral("All"), this), du, 4, 30, 110, 32, 14);
    none_ = Place(new QPushButton(QStringLiteral("None"), this), du, 5, 74, 110, 32, 14);
    connect(all_, &QPushButton::clicked, this, [this] { OnAll(); });
    connect(none_, &QPushButton::clicked, this, [this] { OnNone(); });
    subsetGroup_ = Group(this, du, 1918, "Connections Subset", QRect(15, 128, 106, 61), kBrown);
    for (int i = 0; i < kConnections; ++i) {
        // One-digit captions (1 to 9) get 17 units of width, two-digit ones (10 to 16) get 22.
        const int cx = i + 1 < 10 ? 17 : 22;
        // Control ids run from 1895: index 13 (caption "14") gets id 1908 and sits at x 96, y 152.
        auto* box = Place(new QCheckBox(QString::number(i + 1), this), du, 1895 + i, kCnxX[i / 4], kCnxY[i % 4], cx, 9);
        // clicked fires only on user clicks, not on setChecked, so All, None and OnInitDialog
        // update the AnyCnxSelected flag themselves.
        connect(box, &QCheckBox::clicked, this, [this] { OnCnxBox(); });
        cnx_[static_cast<std::size_t>(i)] = box;
    }
}

void CExportSenderStats::BuildColumnBoxes() {
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    paramsGroup_ = Group(this, du, 1917, "Parameters to export", QRect(143, 72, 234, 125), kNavy);
    statGroups_[0] = Group(this, du, 1983, "Sending Statistics", QRect(146, 82, 111, 59), kBrown);
    statGroups_[1] = Group(this, du, 1984, "Receiving Statistics", QRect(262, 82, 111, 59), kBrown);
    statGroups_[2] = Group(this, du, 1985, "Other Statistics", QRect(147, 143, 226, 48), kBrown);
    for (int j = 0; j < kColumns; ++j) {
        const ColumnPlace& p = kColumnPlaces[j];
        // The "Stat n" captions are placeholders; OnInitDialog replaces them with the side's
        // column names.
        auto* box = Place(new QCheckBox(QString("Stat %1").arg(j + 1), this), du, p.id, p.x, p.y, 101, 11);
        connect(box, &QCheckBox::clicked, this, [this] { OnColumnBox(); });
        columns_[static_cast<std::size_t>(j)] = box;
    }
}

void CExportSenderStats::BuildButtons() {
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    ok_ = Place(new QPushButton(QStringLiteral("OK"), this), du, 1, 111, 209, 50, 14);
    // Default button; accept() is overridden to call OnOK, so Enter also goes through every check.
    ok_->setDefault(true);
    cancel_ = Place(new QPushButton(QStringLiteral("Cancel"), this), du, 2, 168, 209, 50, 14);
    help_ = Place(new QPushButton(QStringLiteral("Help"), this), du, 6, 225, 209, 50, 14);
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    // Cancel never calls Store, so the block's selections, file name and size are left as they
    // were.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help_, &QPushButton::clicked, this, [this] { OnHelp(); });
}

// Only stores the pointer; the controls are filled by OnInitDialog.
void CExportSenderStats::SetBlock(ExportParameters* block) { block_ = block; }

void CExportSenderStats::OnInitDialog() {
    // With no block the controls keep the defaults they were built with.
    if (!block_) return;
    ExportParameters& b = *block_;
    const bool receiver = b.IsReceiver != 0;
    bool anyCnx = false;
    for (int i = 0; i < kConnections; ++i) {
        const bool on = b.CnxSelected[i] != 0;
        cnx_[static_cast<std::size_t>(i)]->setChecked(on);
        anyCnx = anyCnx || on;
    }
    // The flag is set only when some connection is ticked; with none ticked it keeps the value the
    // block already held.
    if (anyCnx) b.AnyCnxSelected = 1;
    bool anyColumn = false;
    // The side decides which column-name table labels the thirteen boxes.
    const char* const* names = receiver ? g_ReceiverColumnNames : g_SenderColumnNames;
    for (int j = 0; j < kColumns; ++j) {
        const bool on = b.ColumnSelected[j] != 0;
        QCheckBox* box = columns_[static_cast<std::size_t>(j)];
        box->setChecked(on);
        box->setText(nv::FromCp1252(FlattenLabel(names[j])));
        anyColumn = anyColumn || on;
    }
    if (anyColumn) b.AnyColumnSelected = 1;
    enable_->setText(Str(receiver ? 225 : 224));
    description_->setText(Str(receiver ? 228 : 227));
    fileName_->setText(nv::FromCp1252Field(b.FileName, sizeof b.FileName));
    maxSize_->setText(QString::number(b.MaxSizeMB));
    // OK is evaluated before the enable state is set; both depend only on the block and the texts.
    UpdateOkButton();
    enable_->show();
    // setChecked emits toggled only on a change, so EnableParameters is called explicitly to apply
    // the state either way.
    enable_->setChecked(b.AutoExport != 0);
    EnableParameters(b.AutoExport != 0);
    setWindowTitle(Str(receiver ? 191 : 192));
    // Size field: integers only, 1 to 999, at most three characters; out-of-range input is flagged
    // by the field itself.
    maxSize_->m_bFilterOn = 1;
    maxSize_->m_bKeyFilter = 1;
    maxSize_->m_bIntegerField = 1;
    maxSize_->m_bBeepAndRed = 1;
    maxSize_->m_fMin = 1;
    maxSize_->m_fMax = 999;
    maxSize_->setMaxLength(3);
    // The label follows the generator's unit setting: binary units read MiB, decimal ones MB.
    maxSizeLabel_->setText(g_GeneratorUsedUnit.load() != 0 ? QStringLiteral("Max Size (1 to 999 MiB):")
                                                           : QStringLiteral("Max Size (1 to 999 MB):"));
}

void CExportSenderStats::UpdateOkButton() {
    if (!block_) return;
    // The connection and column tests read the block's flags, not the boxes. Example: name
    // "a.Log", one connection, one column, size "0": strtol gives 0, so OK stays disabled.
    const bool ok = !fileName_->text().isEmpty() && block_->AnyCnxSelected == 1 && block_->AnyColumnSelected == 1 &&
                    ReadMax(maxSize_->text()) > 0;
    ok_->setEnabled(ok);
}

void CExportSenderStats::EnableParameters(bool on) {
    // The enable box, the description, the frame and the OK, Cancel and Help buttons are left
    // untouched.
    for (QCheckBox* b : cnx_) b->setEnabled(on);
    for (QCheckBox* b : columns_) b->setEnabled(on);
    fileName_->setEnabled(on);
    // The size field is switched through CMyEdit's own EnableWindow.
    maxSize_->EnableWindow(on);
    for (QWidget* w : {static_cast<QWidget*>(all_), static_cast<QWidget*>(none_), static_cast<QWidget*>(browse_),
                       static_cast<QWidget*>(cnxGroup_), static_cast<QWidget*>(paramsGroup_),
                       static_cast<QWidget*>(subsetGroup_), static_cast<QWidget*>(maxSizeLabel_),
                       static_cast<QWidget*>(fileLabel_)}) {
        w->setEnabled(on);
    }
    for (CSxGroupBox* g : statGroups_) g->setEnabled(on);
}

void CExportSenderStats::OnAll() {
    for (QCheckBox* b : cnx_) b->setChecked(true);
    if (block_) block_->AnyCnxSelected = 1;
    UpdateOkButton();
}

void CExportSenderStats::OnNone() {
    for (QCheckBox* b : cnx_) b->setChecked(false);
    if (block_) block_->AnyCnxSelected = 0;
    UpdateOkButton();
}

void CExportSenderStats::OnCnxBox() {
    bool any = false;
    // The flag is recomputed from all sixteen boxes, so unticking the last one clears it.
    for (QCheckBox* b : cnx_) any = any || b->isChecked();
    if (block_) block_->AnyCnxSelected = any ? 1 : 0;
    UpdateOkButton();
}

void CExportSenderStats::OnColumnBox() {
    bool any = false;
    for (QCheckBox* b : columns_) any = any || b->isChecked();
    if (block_) block_->AnyColumnSelected = any ? 1 : 0;
    UpdateOkButton();
}

void CExportSenderStats::OnAutoExport() { EnableParameters(enable_->isChecked()); }

void CExportSenderStats::OnHelp() {
    const bool receiver = block_ && block_->IsReceiver != 0;
    nv::controls::ShowHelpPage(receiver ? "HELP-EXPORTSTATS-RECEIVER" : "HELP-EXPORTSTATS-SENDER");
}

void CExportSenderStats::OnKillFocusFileName() {
    // Puts the caret before the last character: for "ab.Log" (6 characters) it goes to position 5;
    // an empty name leaves it alone.
    const int n = static_cast<int>(fileName_->text().size());
    if (n > 0) fileName_->setCursorPosition(n - 1);
}

bool CExportSenderStats::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fileName_ && event->type() == QEvent::FocusOut) OnKillFocusFileName();
    // The base result is returned, so the focus-out still reaches the edit itself.
    return QDialog::eventFilter(watched, event);
}

void CExportSenderStats::OnBrowse() {
    if (!block_) return;
    const QString title = QStringLiteral("Netvolley V2 Zentrel - Export statitics file");
    QString start = QString::fromStdString(g_ContextFilesFolder);
    const std::string stored = nv::FileSystemName(nv::FieldText(block_->FileName));
    if (!stored.empty()) {
        const QFileInfo info(QString::fromStdString(stored));
        // An absolute stored name is offered as it is; for a relative one only its file-name part
        // is appended to the context files folder, so "sub/x.Log" becomes "<folder>/x.Log".
        start = info.isAbsolute() ? info.filePath() : start + "/" + info.fileName();
    }
    QString chosen;
    if (s_AskFileName) {
        chosen = s_AskFileName(this, title, start);
    } else {
        // Save dialog filtered to .Log files; the Log suffix is added when the user types none.
        QFileDialog dialog(nullptr, title, start, QStringLiteral("Log files (*.Log)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("Log"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().front();
        }
    }
    // A cancelled choice, or one RefuseUnstorable rejects, leaves the field as it was.
    if (!chosen.isEmpty() && !nv::RefuseUnstorable(chosen, this)) {
        // The limit is raised first, because setText would otherwise cut a chosen path longer than
        // the current limit.
        fileName_->setMaxLength(std::max<int>(fileName_->maxLength(), static_cast<int>(chosen.size())));
        fileName_->setText(chosen);
        OnKillFocusFileName();
    }
    // OK is re-evaluated even when nothing was chosen.
    UpdateOkButton();
}

void CExportSenderStats::RefuseFileName(const QString& text) {
    nv::ShowMessage(text, nv::MessageIcon::Error, nv::MessageButtons::Ok, this);
    // The whole name is selected and focused, so the user can type over it at once.
    fileName_->selectAll();
    fileName_->setFocus();
}

// The checks of an enabled export, in order; false leaves the dialog open.
bool CExportSenderStats::ValidateEnabled(const std::string& recordName) {
    const bool receiver = block_->IsReceiver != 0;
    // The other side's block: both sides exporting into one file is refused.
    const ExportParameters& other = receiver ? g_SenderExport : g_ReceiverExport;
    const std::string fsName = nv::FileSystemName(recordName);
    if (nv::SameExportFile(fsName, nv::FileSystemName(nv::FieldText(other.FileName)))) {
        RefuseFileName(Str(receiver ? 231 : 232));
        return false;
    }
    // The file is made now when missing; a name that leads to no plain file
    // is refused with its reason, also when it is the name kept before.
    const nv::OpenedFile file = nv::OpenUserFile(fsName, O_WRONLY | O_CREAT);
    if (!file.ok()) {
        RefuseFileName(nv::FromCp1252(nv::ExportOpenErrorText(recordName, file.error)));
        return false;
    }
    struct stat st {};
    const long max = ReadMax(maxSize_->text());
    // If fstat fails the size check is skipped and the file is accepted.
    const bool full = ::fstat(file.fd, &st) == 0 &&
                      nv::ExportSizeOverLimit(static_cast<uint64_t>(st.st_size), static_cast<int32_t>(max));
    ::close(file.fd);
    if (full) {
        nv::ShowMessage(nv::FromCp1252(nv::ExportMaxSizeText(recordName)), nv::MessageIcon::Error,
                        nv::MessageButtons::Ok, this);
        // Focus goes to the size field, since raising the maximum or picking another file resolves
        // it.
        maxSize_->setFocus();
        return false;
    }
    return true;
}

void CExportSenderStats::Store(const std::string& recordName) {
    ExportParameters& b = *block_;
    // Called only after validation; every box, the record name, the size and AutoExport = 1 are
    // written together.
    for (int i = 0; i < kConnections; ++i) b.CnxSelected[i] = cnx_[static_cast<std::size_t>(i)]->isChecked() ? 1 : 0;
    for (int j = 0; j < kColumns; ++j) b.ColumnSelected[j] = columns_[static_cast<std::size_t>(j)]->isChecked() ? 1 : 0;
    nv::CopyToField(b.FileName, recordName);
    b.MaxSizeMB = static_cast<int32_t>(ReadMax(maxSize_->text()));
    b.AutoExport = 1;
}

void CExportSenderStats::OnOK() {
    if (!block_) return;
    // With the export switched off, only AutoExport changes; the other fields of the block keep
    // their earlier values.
    if (!enable_->isChecked()) {
        block_->AutoExport = 0;
        done(QDialog::Accepted);
        return;
    }
    const QString text = fileName_->text();
    std::string recordName;
    // When the name cannot be put into the record field, an unstorable character is reported if
    // there is one; otherwise the name is taken as too long (ENAMETOOLONG).
    if (!nv::RecordFileName(text.toStdString(), sizeof block_->FileName, recordName)) {
        if (!nv::UnstorableCharacter(text).isEmpty())
            RefuseFileName(nv::UnstorableMessage(text));
        else
            RefuseFileName(nv::FromCp1252(nv::ExportOpenErrorText(nv::ToCp1252(text), ENAMETOOLONG)));
        return;
    }
    // Any failed check has already shown its message and leaves the dialog open.
    if (!ValidateEnabled(recordName)) return;
    Store(recordName);
    done(QDialog::Accepted);
}

bool ExportDialogExec::Run(ExportParameters& block, QWidget* parent) {
    // The order SetBlock, OnInitDialog, exec is required; true only when OK was accepted.
    CExportSenderStats dialog(parent);
    dialog.SetBlock(&block);
    dialog.OnInitDialog();
    return dialog.exec() == QDialog::Accepted;
}
