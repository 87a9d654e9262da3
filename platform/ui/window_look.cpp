#include "platform/ui/window_look.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QToolTip>
#include <QFont>
#include <QString>

#include "platform/ui/dialog_units.h"
#include "platform/ui/enter_rule.h"
#include "platform/ui/field_names.h"
#include "platform/ui/house_faces.h"
#include "platform/ui/house_style.h"
#include "platform/ui/paste_rule.h"
#include "platform/ui/program_locale.h"
#include "platform/ui/radio_arrows.h"
#include "platform/ui/title_width.h"

namespace nv {

void UseWindowLook() {
    // Whatever platform theme Qt loaded (GTK's on GNOME, XFCE, Cinnamon and
    // MATE, KDE's, another one named by QT_QPA_PLATFORMTHEME), its colours,
    // faces and pictures stay out of the windows: from here on Qt takes
    // neither its palette nor its fonts (not on a later theme change
    // either) nor its icon theme for the style's and the file dialogs'
    // pictures. The style keeps the arrangement the theme would change
    // (house_style.h), the Enter rule the keys it would bind (enter_rule.h).
    QGuiApplication::setDesktopSettingsAware(false);
    // Dates, times and figures in English, as the texts around them.
    UseProgramLocale();
    HoldHouseAntialiasing();
    UseHouseStyle();
    // The house colours, not the desktop's (a dark desktop theme would give
    // the windows colours no picture and no template shows, under the
    // programs' own navy and dark red texts), for the tool tips as well.
    const QPalette colours = QApplication::style()->standardPalette();
    QApplication::setPalette(colours);
    QToolTip::setPalette(colours);
    // File dialogs are the programs' own, in their language and look with
    // their titles kept whole, never the desktop's.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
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
    // A paste drops the blanks and line breaks around its text.
    TrimPastedText();
    // A screen reader reads each field by its label and each round button
    // as a radio button.
    NameFieldsForScreenReaders();
}

}  // namespace nv
