/*
 * Builds a de_DE.UTF-8 locale with localedef in a fresh temporary folder, points the environment
 * at it and at Berlin's zone rules, then applies the locale; each failure stores a message in
 * error_ and stops there. The destructor removes the folder.
 */
#include "tests/support/german_locale.h"

#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace nvtest {

GermanLocaleAndBerlin::GermanLocaleAndBerlin() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nv-locale-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "no temporary folder for the locale";
        return;
    }
    dir_ = pattern;
    const std::string target = dir_ + "/de_DE.UTF-8";
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("localedef", "localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(),
               static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit skips the handlers and destructors the child copied
        // from the parent.
        _exit(127);
    }
    int status = 0;
    // An exit status of 0 or 1 passes, provided localedef wrote the LC_NUMERIC file.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1 ||
        !std::filesystem::exists(target + "/LC_NUMERIC")) {
        error_ = "localedef could not make de_DE.UTF-8 (is the locales package there?)";
        return;
    }
    setenv("LOCPATH", dir_.c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LANGUAGE", "de_DE", 1);
    // Berlin's rules written out, so that no zone database is needed.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the new TZ take effect for the C time functions.
    tzset();
    // The empty name takes the locale from the LC_ALL just set, found through LOCPATH.
    if (std::setlocale(LC_ALL, "") == nullptr) error_ = "setlocale refused de_DE.UTF-8";
}

GermanLocaleAndBerlin::~GermanLocaleAndBerlin() {
    std::error_code ignored;
    // dir_ stays empty when mkdtemp failed, so there is nothing to remove.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

}  // namespace nvtest
