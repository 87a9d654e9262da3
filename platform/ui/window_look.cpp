#include "platform/ui/window_look.h"

#include <QApplication>
#include <QFont>
#include <QString>

#include "platform/ui/dialog_units.h"
#include "platform/ui/enter_rule.h"
#include "platform/ui/field_names.h"
#include "platform/ui/house_style.h"
#include "platform/ui/radio_arrows.h"
#include "platform/ui/title_width.h"

namespace nv {

void UseWindowLook() {
    UseHouseStyle();
    // Templates and parts of the windows name the faces of the original
    // platform; they all draw with the one face.
    for (const char* face : {"Arial", "MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Tahoma"})
        QFont::insertSubstitutions(QString::fromLatin1(face), WindowFont().families());
    QApplication::setFont(WindowFont());
    // Every message box and file dialog as wide as its title as the window
    // manager draws it.
    KeepTitlesWhole();
    // Enter presses the focused push button in every window.
    PressFocusedButtonOnEnter();
    // The arrow keys choose in the radio buttons that a window checks itself.
    ChooseRadioButtonsWithArrowKeys();
    // A screen reader reads each field by its label and each round button
    // as a radio button.
    NameFieldsForScreenReaders();
}

}  // namespace nv
