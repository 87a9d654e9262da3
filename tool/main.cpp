// The automation tool's program entry.
#include <QApplication>
#include <string>
#include <vector>

#include "tool/automaton_app.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setStyle("Fusion");
    QApplication::setApplicationName("Automaton");
    QApplication::setOrganizationName("Korvex");
    CAutomatonApp theApp;
    std::vector<std::string> args(argv + 1, argv + argc);
    return theApp.InitInstance(args);
}
