/*
 * Checks text against Windows-1252 one code point at a time and builds the refusal message around
 * the first character that has no byte there. A validator on a line edit rejects such input and
 * shows that message later, from a zero-delay timer, so the box opens only after the key or paste
 * is over.
 */
#include "platform/ui/storable_text.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>

#include "platform/text/cp1252.h"
#include "platform/ui/message_sink.h"

namespace nv {

QString UnstorableCharacter(const QString& text) {
    // Converting to UCS-4 tests a character outside the basic plane as one code point rather than
    // as two surrogate halves.
    for (char32_t cp : text.toUcs4())
        if (CodePointToCp1252(cp) < 0) return QString::fromUcs4(&cp, 1);
    return {};
}

QString UnstorableMessage(const QString& text) {
    return QStringLiteral("\"%1\" holds \"%2\", a character that can't be stored here. Names and texts are kept in "
                          "the Windows-1252 character set: Western European letters, digits and signs. Please use "
                          "another name.")
        .arg(text, UnstorableCharacter(text));
}

bool RefuseUnstorable(const QString& text, QWidget* owner) {
    if (UnstorableCharacter(text).isEmpty()) return false;
    ShowMessage(UnstorableMessage(text), MessageIcon::Error, MessageButtons::Ok, owner);
    return true;
}

namespace {

// Refuses the change and says why once the key or paste is over (a box
// opened inside the edit's own key handling would take its focus midway).
class StorableValidator : public QValidator {
public:
    explicit StorableValidator(QLineEdit* edit) : QValidator(edit), edit_(edit) {}
    State validate(QString& input, int&) const override {
        if (UnstorableCharacter(input).isEmpty()) return Acceptable;
        if (!pending_) {
            pending_ = true;
            const QString refused = input;
            // The edit is the timer's context, so the queued refusal is dropped if the edit is
            // destroyed first.
            QTimer::singleShot(0, edit_.data(), [this, refused] {
                pending_ = false;
                RefuseUnstorable(refused, edit_->window());
                edit_->setFocus();
            });
        }
        // Invalid makes the edit keep its previous text.
        return Invalid;
    }

private:
    QPointer<QLineEdit> edit_;
    // Mutable because validate is const; it stops repeated refusals from queuing a second box
    // before the first is shown.
    mutable bool pending_ = false;
};

}  // namespace

void KeepStorable(QLineEdit* edit) { edit->setValidator(new StorableValidator(edit)); }

}  // namespace nv
