/*
 * Implements the LAUNCH EXTERNAL APPLICATION page: a command-line field with a Browse button,
 * filled from the record's LaunchApplication command line and written back into the parameter
 * bytes. SaveCommand runs CheckParameters first, so a record is only changed once the text is
 * non-empty and passes StorableText within 255 characters.
 */
#include "tool/editor/command/com_ip_extra.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>

#include "platform/text/fixed_text.h"
#include "platform/ui/qtext.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/tool_hooks.h"
#include "tool/resources/editor_ids.h"
#include "tool/resources/string_table.h"

namespace {
// The same 255 limit bounds the line edit and the StorableText checks, so typed and browsed text
// obey one length.
constexpr int kCommandLineChars = 255;
}

CComIPExtra::CComIPExtra(QWidget* host) : CParameterPage(host, IDD_COM_IP_EXTRA, "IDD_COM_IP_EXTRA", 216, 193) {
    auto* group = new QGroupBox(QStringLiteral("Specify the command line"), this);
    group->setGeometry(Du().Rect(7, 7, 202, 58));
    m_Label = new QLabel(QStringLiteral("Command Line (respecting DOS syntax)"), group);
    m_Label->setObjectName(QStringLiteral("IDC_PATH_LABEL"));
    m_Label->setGeometry(Du().Rect(8, 13, 186, 10));
    m_CommandLine = new QLineEdit(group);
    m_CommandLine->setObjectName(QStringLiteral("IDC_PATH_EDIT"));
    m_CommandLine->setGeometry(Du().Rect(8, 25, 186, 13));
    m_CommandLine->setMaxLength(kCommandLineChars);
    m_Browse = new QPushButton(QStringLiteral("Browse ..."), group);
    m_Browse->setObjectName(QStringLiteral("IDC_BROWSE"));
    m_Browse->setGeometry(Du().Rect(144, 41, 50, 14));
    connect(m_Browse, &QPushButton::clicked, this, &CComIPExtra::OnBrowse);
}

void CComIPExtra::LoadCommand(const ScenarioCommand& record) {
    // The stored command line is decoded from CP1252 for display.
    m_CommandLine->setText(nv::FromCp1252(nv::FieldText(record.Message.Parameters.LaunchApplication.CommandLine)));
}

void CComIPExtra::OnBrowse() {
    FileChoice choice;
    choice.caption = QStringLiteral("Load an external application");
    // Any text is a command line: a name the dialog cannot find is taken too.
    choice.anyName = true;
    // Programs here have no extension: every file is offered too, and no
    // extension is added to the chosen name.
    choice.filter = QStringLiteral("Exe files (*.exe);;All files (*)");
    choice.folder = QString::fromStdString(g_PublicDataFolder);
    choice.proposedName = m_CommandLine->text();
    const std::optional<std::string> chosen = ChooseFile(choice, this);
    // No choice means the dialog was cancelled and the field is left as it was.
    if (!chosen) return;
    const QString path = QString::fromStdString(*chosen);
    if (path.isEmpty()) return;
    std::string bytes;
    // The chosen path is only put in the field when StorableText accepts it; the encoded bytes
    // themselves are unused here.
    if (!nv::editor::StorableText(this, path, kCommandLineChars, bytes)) return;
    m_CommandLine->setText(path);
}

bool CComIPExtra::CheckParameters() {
    // An empty line is refused with IDS_COMMAND_LINE_MISSING before any encoding check is made.
    if (m_CommandLine->text().isEmpty()) {
        Refuse(IDS_COMMAND_LINE_MISSING);
        return false;
    }
    std::string bytes;
    return nv::editor::StorableText(this, m_CommandLine->text(), kCommandLineChars, bytes);
}

bool CComIPExtra::SaveCommand(ScenarioCommand& record) {
    if (!CheckParameters()) return false;
    std::string bytes;
    // The text is encoded again to get the bytes; its result is not checked because
    // CheckParameters just passed for the same text.
    nv::editor::StorableText(this, m_CommandLine->text(), kCommandLineChars, bytes);
    // A 255-character line puts its terminator in the byte after the arm,
    // still inside the parameter block.
    std::memcpy(record.Message.Parameters.Bytes, bytes.data(), bytes.size());
    record.Message.Parameters.Bytes[bytes.size()] = 0;
    return true;
}
