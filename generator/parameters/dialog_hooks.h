#pragma once
// What the traffic parameter dialogs run through replaceable hooks: the law
// table editor's modal run and the open-file chooser. The program runs the
// editor modally and asks a QFileDialog; tests drive the editor without a
// nested event loop and answer the chooser themselves.
#include <QString>
#include <functional>

class CSaisieLoiSecondEd;
class QWidget;

namespace nv::params {

// Runs the set-up editor and returns IDOK or IDCANCEL. Null: exec().
using LawEditorRunner = std::function<int(CSaisieLoiSecondEd& editor)>;
void SetLawEditorRunner(LawEditorRunner runner);
int RunLawEditor(CSaisieLoiSecondEd& editor);

// Asks for an existing file: title, start folder and proposed name (the
// file-name part, "*.*" when none); an empty answer is a cancel. Null: a
// QFileDialog.
using FileChooser =
    std::function<QString(QWidget* parent, const QString& title, const QString& folder, const QString& name)>;
void SetFileChooser(FileChooser chooser);
QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& folder, const QString& name);

}  // namespace nv::params
