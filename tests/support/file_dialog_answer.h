#pragma once
// Answers the next file dialog the program opens as a person does: types a
// name into its file name field and presses Enter. A box the dialog raises
// instead of taking the name is noted and closed, and the dialog is then
// cancelled, so that a test never waits on either.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace nvtest {

class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString typed) : typed_(std::move(typed)) {
        // Two watches: the box comes up while the Enter is being handled.
        QObject::connect(&dialogWatch_, &QTimer::timeout, [this] { AnswerDialog(); });
        QObject::connect(&boxWatch_, &QTimer::timeout, [this] { CloseBox(); });
        dialogWatch_.start(10);
        boxWatch_.start(10);
    }
    // Whether a file dialog came, its title, and the texts of the boxes it raised.
    bool Seen() const { return seen_; }
    const QString& Title() const { return title_; }
    const QStringList& Boxes() const { return boxes_; }

private:
    void AnswerDialog() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (seen_) {
            // Still open after the name: it did not take it.
            dialog->reject();
            return;
        }
        seen_ = true;
        title_ = dialog->windowTitle();
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!field) {
            dialog->reject();
            return;
        }
        field->setFocus();
        field->setText(typed_);
        QTest::keyClick(field, Qt::Key_Return);
    }
    void CloseBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        boxes_ << box->text();
        box->reject();
    }

    QString typed_;
    QTimer dialogWatch_;
    QTimer boxWatch_;
    bool seen_ = false;
    QString title_;
    QStringList boxes_;
};

}  // namespace nvtest
