#pragma once
// The parameter page of a command: a child dialog without frame that the
// Edit Command dialog places in its middle zone. The host creates a fresh
// page each time it shows one, calls LoadCommand when a line is modified and,
// on OK, SaveCommand into its new zero-filled record. Enter and Escape are
// never the page's own keys: they reach the host (OK, Cancel).
#include <QDialog>
#include <QRect>
#include <QString>
#include <functional>

#include "platform/ui/dialog_units.h"

#include "tool/scenario/scenario_command.h"

class QLineEdit;

namespace nv::editor {

// The font of the templates: Arial 9 (a metric-compatible sans where Arial
// is missing).
QFont TemplateFont();

// While the tool works through its command line no box is shown.
bool CommandLineMode();

// A text that the scenario line stores as Windows-1252 bytes: false, with
// the refusal shown (owner, exclamation), when a character cannot be stored
// or it is longer than maxBytes. Nothing is ever cut or replaced.
bool StorableText(QWidget* owner, const QString& text, std::size_t maxBytes, std::string& out);

}  // namespace nv::editor

class CParameterPage : public QDialog {
    Q_OBJECT
public:
    // A page of the template id, sized w x h dialog units, inside host.
    CParameterPage(QWidget* host, int templateId, const char* objectName, int widthDu, int heightDu);

    // Fills the controls from a record being modified.
    virtual void LoadCommand(const ScenarioCommand& record);
    // Whether the controls hold acceptable parameters; shows the first
    // refusal otherwise.
    virtual bool CheckParameters();
    // CheckParameters, then the fields of the page's arm into record.
    virtual bool SaveCommand(ScenarioCommand& record);
    // Pages without parameters are not asked to save.
    virtual bool HasParameters() const { return true; }

    int TemplateId() const { return templateId_; }

protected:
    // The refusal box: owner the page, exclamation icon, the tool's title;
    // nothing while the command line is processed.
    void Refuse(int stringId);
    const nv::DialogUnits& Du() const { return du_; }

    void keyPressEvent(QKeyEvent* e) override;

private:
    int templateId_;
    nv::DialogUnits du_;
};
