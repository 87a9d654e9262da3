/*
 * Default behaviour of the parameter pages and the helpers they share: the template font, the
 * command-line check, the Windows-1252 storability test and the refusal box. The base page loads
 * nothing and accepts anything, and its SaveCommand only runs CheckParameters. A page overrides
 * LoadCommand, CheckParameters or SaveCommand to add its own fields.
 */
#include "tool/editor/command/parameter_page.h"

#include <QFontMetrics>
#include <QKeyEvent>

#include "generator/controls/control_id.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/qtext.h"
#include "platform/ui/message_sink.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/tool_messages.h"
#include "tool/resources/string_table.h"

namespace nv::editor {

QFont TemplateFont() { return nv::WindowFont(); }

bool CommandLineMode() {
    const CAutomatonAppData* app = TheAutomatonApp();
    // A missing application object counts as not being in command-line mode.
    return app && app->CommandLineMode.load(std::memory_order_relaxed) != 0;
}

bool StorableText(QWidget* owner, const QString& text, std::size_t maxBytes, std::string& out) {
    out = nv::ToCp1252(text);
    int refusal = 0;
    // The round trip catches characters that Windows-1252 cannot hold. A zero byte is refused as
    // well, because reading the field back would stop at it.
    if (nv::FromCp1252(out) != text || out.find('\0') != std::string::npos) {
        refusal = IDS_TEXT_NOT_STORABLE;
    } else if (out.size() > maxBytes) {
        refusal = IDS_PATH_TOO_LONG;
    }
    if (refusal == 0) return true;
    nv::MessageRequest r;
    r.title = QString::fromLatin1(kToolTitle);
    // The length message names the limit of the field at hand.
    r.text = QString::fromLatin1(ToolString(refusal)).replace(QLatin1String("%d"), QString::number(maxBytes));
    r.icon = nv::MessageIcon::Warning;
    r.owner = owner;
    ToolMessage(r);
    return false;
}

}  // namespace nv::editor

CParameterPage::CParameterPage(QWidget* host, int templateId, const char* objectName, int widthDu, int heightDu)
    : QDialog(host), templateId_(templateId), du_(nv::editor::TemplateFont()) {
    // Qt::Widget turns the dialog into a plain child embedded in the host instead of a separate
    // window.
    setWindowFlags(Qt::Widget);
    setObjectName(QString::fromLatin1(objectName));
    nv::SetCtrlId(this, templateId);
    setFont(nv::editor::TemplateFont());
    // Dialog units come from the template font, so the fixed size follows that font's metrics.
    setFixedSize(du_.Size(widthDu, heightDu));
}

void CParameterPage::LoadCommand(const ScenarioCommand&) {}

bool CParameterPage::CheckParameters() { return true; }

// The base page writes nothing into the record; only the check decides the result.
bool CParameterPage::SaveCommand(ScenarioCommand&) { return CheckParameters(); }

void CParameterPage::Refuse(int stringId) {
    nv::MessageRequest r;
    r.title = QString::fromLatin1(kToolTitle);
    r.text = QString::fromLatin1(ToolString(stringId));
    r.icon = nv::MessageIcon::Warning;
    r.buttons = nv::MessageButtons::Ok;
    r.owner = this;
    ToolMessage(r);
}

void CParameterPage::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape belong to the host (its OK and Cancel buttons); a page
    // never closes itself.
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // The ignored key goes on to the parent, where the host's OK or Cancel handling sees
            // it.
            e->ignore();
            return;
        default:
            QDialog::keyPressEvent(e);
    }
}
