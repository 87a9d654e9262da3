#pragma once
// Texts kept in records (file names, host names, comments) are Windows-1252
// bytes. A character that Windows-1252 has no byte for is refused where it is
// typed, pasted or chosen, with a message that names it: never dropped, never
// stored as "?".
#include <QString>

class QLineEdit;
class QWidget;

namespace nv {

// The first character of text that Windows-1252 cannot hold; empty when all fit.
QString UnstorableCharacter(const QString& text);

// The message that refuses text for that character.
QString UnstorableMessage(const QString& text);

// When text holds such a character: shows the message (owned by owner) and
// returns true.
bool RefuseUnstorable(const QString& text, QWidget* owner);

// Makes the edit refuse such characters as they are typed or pasted: the
// field keeps what it had, and the message says why.
void KeepStorable(QLineEdit* edit);

}  // namespace nv
