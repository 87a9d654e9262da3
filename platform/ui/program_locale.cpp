/*
 * Sets Qt's default locale to US English, with the "C" number format for the C library.
 */
#include "platform/ui/program_locale.h"

#include <clocale>

namespace nv {

QLocale ProgramLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

void UseProgramLocale() {
    QLocale::setDefault(ProgramLocale());
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace nv
