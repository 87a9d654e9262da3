/*
 * Implements the LOAD CONTEXT page, where two exclusive radios choose a new context (Mode 1) or a
 * context file (Mode 0). The path label, field and Browse button are enabled only in file mode,
 * and OnModeChanged, LoadCommand and the constructor keep that in step. CheckParameters asks for a
 * path in file mode with a .ctx or .Ctx extension that fits 255 bytes after StorableText.
 * SaveCommand runs that check and writes the mode, plus the encoded path in file mode only.
 */
#include "tool/editor/command/com_load_context.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>

#include "platform/text/fixed_text.h"
#include "platform/ui/qtext.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/tool_hooks.h"
#include "tool/resources/editor_ids.h"
#include "tool/resources/string_table.h"

namespace {

// This limit is shared by the line edit's maximum length and every StorableText call on the path.
constexpr int kPathChars = 255;

// The extension of a path's file name: from its last dot on, whatever its
// length; empty when the name has no dot.
QString Extension(const QString& path) {
    // The later of the two separators is used so that both slash styles work; lastIndexOf gives -1
    // when a separator is absent.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must come after the last separator: "a/b.Ctx" gives ".Ctx", while "dir.v2/file"
    // gives an empty text.
    return dot > slash ? path.mid(dot) : QString();
}

}  // namespace

CComLoadContext::CComLoadContext(QWidget* host)
    : CParameterPage(host, IDD_COM_LOAD_CONTEXT, "IDD_COM_LOAD_CONTEXT", 216, 193) {
    m_NewContext = new QRadioButton(QStringLiteral("Load a new context"), this);
    m_NewContext->setObjectName(QStringLiteral("IDC_NEW_CONTEXT_RADIO"));
    m_NewContext->setGeometry(Du().Rect(10, 8, 190, 10));
    auto* group = new QGroupBox(this);
    group->setGeometry(Du().Rect(7, 26, 202, 62));
    // The radio is a child of the page and not of the group box, but it sits over the box's top
    // edge at the same spot.
    m_ContextFile = new QRadioButton(QStringLiteral("Load a context file"), this);
    m_ContextFile->setObjectName(QStringLiteral("IDC_CONTEXT_FILE_RADIO"));
    m_ContextFile->setGeometry(Du().Rect(12, 23, 120, 10));
    m_Label = new QLabel(QStringLiteral("Path and Filename: "), group);
    m_Label->setObjectName(QStringLiteral("IDC_PATH_LABEL"));
    m_Label->setGeometry(Du().Rect(8, 14, 186, 10));
    m_Path = new QLineEdit(group);
    m_Path->setObjectName(QStringLiteral("IDC_PATH_EDIT"));
    m_Path->setGeometry(Du().Rect(8, 26, 186, 13));
    m_Path->setMaxLength(kPathChars);
    m_Browse = new QPushButton(QStringLiteral("Browse ..."), group);
    m_Browse->setObjectName(QStringLiteral("IDC_BROWSE"));
    m_Browse->setGeometry(Du().Rect(144, 43, 50, 14));

    // The button group makes the two radios exclusive.
    auto* radios = new QButtonGroup(this);
    radios->addButton(m_NewContext);
    radios->addButton(m_ContextFile);
    // The radio is raised so that the group box created before it does not cover it.
    m_ContextFile->raise();
    // The page starts in new-context mode with the path controls disabled.
    m_NewContext->setChecked(true);
    EnablePath(false);
    connect(m_NewContext, &QRadioButton::clicked, this, &CComLoadContext::OnModeChanged);
    connect(m_ContextFile, &QRadioButton::clicked, this, &CComLoadContext::OnModeChanged);
    connect(m_Browse, &QPushButton::clicked, this, &CComLoadContext::OnBrowse);
}

void CComLoadContext::EnablePath(bool enable) {
    m_Label->setEnabled(enable);
    m_Path->setEnabled(enable);
    m_Browse->setEnabled(enable);
}

void CComLoadContext::OnModeChanged() {
    if (m_NewContext->isChecked()) {
        EnablePath(false);
    } else if (m_ContextFile->isChecked()) {
        EnablePath(true);
    }
}

void CComLoadContext::LoadCommand(const ScenarioCommand& record) {
    const LoadContextParameters& p = record.Message.Parameters.LoadContext;
    // Mode values other than 0 and 1 leave the controls unchanged.
    if (p.Mode == 1) {
        m_NewContext->setChecked(true);
        EnablePath(false);
    } else if (p.Mode == 0) {
        m_ContextFile->setChecked(true);
        EnablePath(true);
        // The path is only loaded in file mode; a new-context record leaves the field as it was.
        m_Path->setText(nv::FromCp1252(nv::FieldText(p.Path)));
    }
}

void CComLoadContext::OnBrowse() {
    FileChoice choice;
    choice.caption = QStringLiteral("Load a Netvolley V2 context file");
    // The file is read when the command runs: a name not there yet is taken too.
    choice.anyName = true;
    choice.filter = QStringLiteral("Netvolley V2 context (*.Ctx)");
    choice.folder = QString::fromStdString(g_ContextFilesFolder);
    choice.proposedName = m_Path->text();
    const std::optional<std::string> chosen = ChooseFile(choice, this);
    if (!chosen) return;
    const QString path = QString::fromStdString(*chosen);
    if (path.isEmpty()) return;
    std::string bytes;
    if (!nv::editor::StorableText(this, path, kPathChars, bytes)) return;
    m_Path->setText(path);
}

bool CComLoadContext::CheckParameters() {
    // New-context mode needs no path, so it always passes.
    if (!m_ContextFile->isChecked()) return true;
    const QString path = m_Path->text();
    if (path.isEmpty()) {
        Refuse(IDS_CONTEXT_FILENAME_MISSING);
        return false;
    }
    const QString ext = Extension(path);
    // Only these two spellings pass, so ".CTX" is refused with IDS_CONTEXT_EXTENSION.
    if (ext != QStringLiteral(".ctx") && ext != QStringLiteral(".Ctx")) {
        Refuse(IDS_CONTEXT_EXTENSION);
        return false;
    }
    std::string bytes;
    return nv::editor::StorableText(this, path, kPathChars, bytes);
}

bool CComLoadContext::SaveCommand(ScenarioCommand& record) {
    if (!CheckParameters()) return false;
    LoadContextParameters& p = record.Message.Parameters.LoadContext;
    if (m_NewContext->isChecked()) {
        // In new-context mode, the stored Path bytes are left untouched.
        p.Mode = 1;
    } else if (m_ContextFile->isChecked()) {
        p.Mode = 0;
        std::string bytes;
        // The path is encoded again after CheckParameters accepted it, so its result is not
        // checked.
        nv::editor::StorableText(this, m_Path->text(), kPathChars, bytes);
        // At most 255 bytes and the terminator, which ends in the pad byte.
        auto* path = reinterpret_cast<char*>(&p) + offsetof(LoadContextParameters, Path);
        std::memcpy(path, bytes.data(), bytes.size());
        path[bytes.size()] = '\0';
    }
    return true;
}
