#pragma once
// The language of the programs' figures, dates and times: English, as their
// texts are, whatever the desktop's language. A date picker reads "Wednesday,
// December 16, 2026" under a French desktop too, and the C library writes
// and reads figures with a decimal point (the application object takes the
// desktop's numeric rules in when it is made).
#include <QLocale>

namespace nv {

// English of the United States.
QLocale ProgramLocale();

// Makes ProgramLocale the default of every widget made from here on and
// gives the C library's figures the point back. Right after the
// QApplication is made (UseWindowLook calls it).
void UseProgramLocale();

}  // namespace nv
