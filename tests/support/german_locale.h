#pragma once
// Puts the test process in a German locale (a decimal comma, German dates)
// and the Berlin time zone (its rules as a POSIX TZ string) before anything
// reads them: the locale is made
// with localedef into a folder of the process's own and found through
// LOCPATH, so the test needs no locale installed on the machine. Construct
// one at namespace scope (static initialisation, before the QApplication of
// the test environment exists).
#include <string>

namespace nvtest {

class GermanLocaleAndBerlin {
public:
    GermanLocaleAndBerlin();
    ~GermanLocaleAndBerlin();
    // "" when the locale is in force, else what went wrong.
    const std::string& Error() const { return error_; }

private:
    std::string dir_;
    std::string error_;
};

}  // namespace nvtest
