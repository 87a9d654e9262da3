/*
 * Runs the REGISTER STATISTICS page for either part: the export file name, its maximum size, the
 * connections and thirteen column check boxes. The constructor lays out every control in dialog
 * units and takes the template, the connection ids and the column names from senderPart.
 * LoadCommand copies a stored RegisterStatisticsParameters into the controls. CheckParameters
 * refuses a page that is incomplete or whose name cannot be stored, and SaveCommand runs that
 * check before it writes the controls back into the same record fields.
 */
#include "tool/editor/command/com_reg_stats.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/shared/column_names.h"
#include "generator/controls/control_id.h"
#include "generator/controls/my_edit.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/tool_hooks.h"
#include "tool/resources/editor_ids.h"
#include "tool/resources/string_table.h"

using nv::editor::Place;

namespace {

constexpr std::size_t kFileNameBytes = 255;  // its terminator falls on the pad byte
// Index i in this table, in the column names, in m_Columns and in ColumnFlags names the same
// column; the constructor gives box i this id as both its object name and its control id.
constexpr int kColumnIds[13] = {1920, 1921, 1922, 1923, 1924, 1925, 1926, 1928, 1929, 1930, 1931, 2000, 2001};

// The three column groups: first column, count, caption and place.
struct ColumnGroup {
    int first;
    int count;
    const char* name;
    const char* caption;
};
// The runs 0 to 3, 4 to 7 and 8 to 12 cover each of the 13 column indexes once, so the constructor
// sets every entry of m_Columns.
constexpr ColumnGroup kGroups[] = {{0, 4, "IDC_TX_GROUP", "Transmitting Statistics"},
                                   {4, 4, "IDC_RX_GROUP", "Receiving Statistics"},
                                   {8, 5, "IDC_OTHER_GROUP", "Other Statistics"}};

}  // namespace

CComRegStats::CComRegStats(QWidget* host, bool senderPart)
    : CParameterPage(host, senderPart ? IDD_COM_REG_STATS_SENDER : IDD_COM_REG_STATS_RECEIVER,
                     senderPart ? "IDD_COM_REG_STATS_SENDER" : "IDD_COM_REG_STATS_RECEIVER", 240, 193),
      senderPart_(senderPart) {
    const nv::DialogUnits& du = Du();
    Place<QLabel>(this, du, "IDC_FILENAME_LABEL", 7, 6, 36, 9, QStringLiteral("Filename:"));
    m_FileName = Place<QLineEdit>(this, du, "IDC_FILE_NAME", 44, 4, 111, 12);
    m_FileName->setMaxLength(static_cast<int>(kFileNameBytes));
    m_Browse = Place<QPushButton>(this, du, "IDC_BROWSE", 159, 3, 50, 14, QStringLiteral("Browse ..."));
    Place<QLabel>(this, du, "IDC_MAX_SIZE_LABEL", 7, 21, 70, 9, QStringLiteral("Max Size (in MB):"));
    m_MaxSize = nv::editor::NumberField(this, "IDC_MAX_SIZE", 1, 999, 3);
    m_MaxSize->setGeometry(du.Rect(78, 19, 24, 12));
    // The tool sends such a name with the scenario's folder before it.
    auto* where = Place<QLabel>(this, du, "IDC_FOLDER_NOTE", 110, 17, 126, 16,
                                QStringLiteral("A name without a folder is made in the scenario's folder."));
    where->setWordWrap(true);

    auto* cnx = Place<QGroupBox>(this, du, "IDC_EXPORT_CNX_GROUP", 7, 33, 202, 50, QStringLiteral("Connections to export"));
    auto* subset = Place<QGroupBox>(cnx, du, "IDC_SUBSET_GROUP", 4, 9, 194, 38, QStringLiteral("Connections Subset"));
    // The first id depends on the part, so the sender and receiver pages number their connection
    // boxes from different ids.
    m_Boxes = nv::editor::MakeConnectionBoxes(subset, du, senderPart ? IDC_CNX_CHECK_FIRST : IDC_RX_CNX_CHECK_FIRST, 5, 10);

    const char* const* names = senderPart ? g_SenderColumnNames : g_ReceiverColumnNames;
    // Groups stack down from 85 dialog units with two boxes per row, so rows is count halved and
    // rounded up. For example, the first group has 4 boxes, so 2 rows and a height of 11 + 20 =
    // 31, and the next group starts at 85 + 13 + 20 = 118; the last group has 5 boxes, so 3 rows
    // and a height of 41.
    int top = 85;
    for (const ColumnGroup& g : kGroups) {
        const int rows = (g.count + 1) / 2;
        auto* group = Place<QGroupBox>(this, du, g.name, 7, top, 202, 11 + rows * 10, QString::fromLatin1(g.caption));
        for (int k = 0; k < g.count; ++k) {
            const int i = g.first + k;
            // Box k sits in column k % 2 and row k / 2 of its group.
            auto* box = Place<QCheckBox>(group, du, "", 4 + (k % 2) * 98, 9 + (k / 2) * 10, 96, 10,
                                         QString::fromStdString(FlattenLabel(names[i])));
            box->setObjectName(QStringLiteral("IDC_COLUMN_%1").arg(kColumnIds[i]));
            nv::SetCtrlId(box, kColumnIds[i]);
            m_Columns[static_cast<std::size_t>(i)] = box;
        }
        top += 13 + rows * 10;
    }

    nv::AttachCtrlIds(this, {{"IDC_FILENAME_LABEL", IDC_FILENAME_LABEL},
                                 {"IDC_FILE_NAME", reg_stats_ids::IDC_FILE_NAME},
                                 {"IDC_BROWSE", IDC_BROWSE},
                                 {"IDC_MAX_SIZE_LABEL", IDC_MAX_SIZE_LABEL},
                                 {"IDC_MAX_SIZE", IDC_MAX_SIZE}});

    m_FileName->installEventFilter(this);
    connect(m_Browse, &QPushButton::clicked, this, &CComRegStats::OnBrowse);
}

bool CComRegStats::eventFilter(QObject* watched, QEvent* e) {
    // The focus-out is not consumed here; the base class's filter still gives the answer.
    if (watched == m_FileName && e->type() == QEvent::FocusOut) OnKillFocusFileName();
    return CParameterPage::eventFilter(watched, e);
}

void CComRegStats::OnKillFocusFileName() {
    // The cursor goes on the last character, so the field scrolls to the end; an empty field is
    // left alone.
    const int n = static_cast<int>(m_FileName->text().size());
    if (n > 0) m_FileName->setCursorPosition(n - 1);
}

void CComRegStats::OnBrowse() {
    FileChoice choice;
    choice.caption = senderPart_ ? QStringLiteral("Export Sender statistics into a file")
                                 : QStringLiteral("Export Receiver statistics into a file");
    choice.defaultSuffix = QStringLiteral("txt");
    choice.filter = QStringLiteral("Log files (*.Log)");
    // The command creates the file: a name that does not exist yet is the usual choice.
    choice.anyName = true;
    choice.folder = QString::fromStdString(g_ContextFilesFolder);
    choice.proposedName = m_FileName->text();
    const std::optional<std::string> chosen = ChooseFile(choice, this);
    if (!chosen || chosen->empty()) return;
    const QString path = QString::fromStdString(*chosen);
    std::string bytes;
    // A path that StorableText refuses within kFileNameBytes is not put in the field; bytes is
    // only a scratch result here.
    if (!nv::editor::StorableText(this, path, kFileNameBytes, bytes)) return;
    m_FileName->setText(path);
    // Called directly because setText raises no focus-out event.
    OnKillFocusFileName();
}

void CComRegStats::LoadCommand(const ScenarioCommand& record) {
    const RegisterStatisticsParameters& p = record.Message.Parameters.RegisterStatistics;
    // Only flags equal to 1 check a box and no box is unchecked here, so a box whose flag is
    // anything else keeps the state it already has.
    for (std::size_t i = 0; i < 13; ++i)
        if (p.ColumnFlags[i] == 1) m_Columns[i]->setChecked(true);
    nv::editor::LoadFlags(m_Boxes, p.ConnectionFlags);
    m_FileName->setText(nv::editor::FieldString(p.FileName, sizeof p.FileName));
    nv::editor::ShowStored(m_MaxSize, p.MaxFileSize);
}

bool CComRegStats::CheckParameters() {
    bool anyColumn = false;
    for (QCheckBox* b : m_Columns) anyColumn = anyColumn || b->isChecked();
    bool ok = true;
    // Both tests run before returning, so an incomplete page with a zero size gets both refusals;
    // the name is checked for storing only after both pass.
    if (m_FileName->text().isEmpty() || !nv::editor::AnyChecked(m_Boxes) || !anyColumn || m_MaxSize->text().isEmpty()) {
        Refuse(IDS_EXPORT_INCOMPLETE);
        ok = false;
    }
    if (nv::editor::FieldValue(m_MaxSize) == 0) {
        Refuse(IDS_MAX_SIZE_POSITIVE);
        ok = false;
    }
    if (!ok) return false;
    std::string bytes;
    return nv::editor::StorableText(this, m_FileName->text(), kFileNameBytes, bytes);
}

bool CComRegStats::SaveCommand(ScenarioCommand& record) {
    if (!CheckParameters()) return false;
    RegisterStatisticsParameters& p = record.Message.Parameters.RegisterStatistics;
    std::string bytes;
    // The result is not tested, since CheckParameters has just accepted the same text; this call
    // only fills bytes.
    nv::editor::StorableText(this, m_FileName->text(), kFileNameBytes, bytes);
    // A name of 255 bytes ends in the pad byte after the field.
    nv::editor::WriteText(reinterpret_cast<char*>(&p) + offsetof(RegisterStatisticsParameters, FileName), bytes);
    p.MaxFileSize = static_cast<int32_t>(nv::editor::FieldValue(m_MaxSize));
    nv::editor::SaveFlags(m_Boxes, p.ConnectionFlags);
    for (std::size_t i = 0; i < 13; ++i) p.ColumnFlags[i] = m_Columns[i]->isChecked() ? 1 : 0;
    return true;
}
