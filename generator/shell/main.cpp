// The traffic generator's program entry.
#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "generator/shell/file_receiver_placeholder.h"
#include "generator/shell/netvolley_app.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setStyle("Fusion");
    QApplication::setApplicationName("NetvolleyV2Zentrel");
    QApplication::setOrganizationName("Korvex");
    CNetvolleyApp theApp;
    theApp.SetFileReceiver(std::make_unique<FileReceiverPlaceholder>());
    std::vector<std::string> args(argv + 1, argv + argc);
    return theApp.InitInstance(args);
}
