/*
 * Keeps the law editor runner and the file chooser in function-local statics. Each call uses its
 * hook when one is set, and otherwise the modal exec or a QFileDialog.
 */
#include "generator/parameters/dialog_hooks.h"

#include <QFileDialog>

#include "generator/parameters/law_editor.h"
#include "platform/ui/house_style.h"

namespace nv::params {
namespace {
LawEditorRunner& Runner() {
    static LawEditorRunner runner;
    return runner;
}
FileChooser& Chooser() {
    static FileChooser chooser;
    return chooser;
}
}  // namespace

void SetLawEditorRunner(LawEditorRunner runner) { Runner() = std::move(runner); }

int RunLawEditor(CSaisieLoiSecondEd& editor) {
    if (Runner()) return Runner()(editor);
    return editor.exec();
}

void SetFileChooser(FileChooser chooser) { Chooser() = std::move(chooser); }

// A proposed name of "*.*" preselects nothing. A cancel and a dialog that returns no file both
// give an empty QString.
QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& folder, const QString& name) {
    if (Chooser()) return Chooser()(parent, title, folder, name);
    QFileDialog dialog(parent, title, folder, QStringLiteral("All files (*.*) (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    nv::ShowFileColumnsWhole(&dialog);
    // Any other name is preselected in the start folder.
    if (name != QStringLiteral("*.*")) dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace nv::params
