// Build step: writes the user guide beside the program from its Markdown
// text and the pictures the build took of the windows, and the machine
// settings an installation provides for it: the guide's certifying date, the
// viewer's time-out and the page of each help topic, as the guide is laid out.
//   nv_make_help <guide.pdf> <machine settings file> <guide.md> <pictures folder>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "generator/shell/help/guide_layout.h"
#include "platform/ui/house_faces.h"

namespace {

std::string UtcDate(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return {};
    std::tm tm{};
    gmtime_r(&st.st_mtime, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%4.4d%2.2d%2.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

bool WriteSettings(const std::filesystem::path& settings, const std::string& guide,
                   const std::vector<nv::guide::TopicPage>& topics) {
    std::error_code ignored;  // a folder that cannot be made shows as the file not opening
    if (!settings.parent_path().empty()) std::filesystem::create_directories(settings.parent_path(), ignored);
    std::ofstream out(settings, std::ios::binary | std::ios::trunc);
    out << "; Written by the build: what an installation provides for the user guide.\n";
    out << "AcroReadInfo=\"" << UtcDate(guide) << "\"\n";
    out << "AcroReadTimer=dword:00000005\n";
    for (const auto& t : topics) {
        char line[128];
        std::snprintf(line, sizeof line, "%s=dword:%08x\n", t.topic.c_str(), t.page);
        out << line;
    }
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: nv_make_help <guide.pdf> <machine settings file> <guide.md> <pictures folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    nv::HoldHouseAntialiasing();  // the layout's widths are the windows' whatever fontconfig says
    const std::string guide = argv[1];
    QFile source(QString::fromLocal8Bit(argv[3]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "nv_make_help: cannot read %s\n", argv[3]);
        return 1;
    }
    nv::guide::GuideDocument doc(QString::fromUtf8(source.readAll()), QString::fromLocal8Bit(argv[4]));
    if (!doc.error().isEmpty()) {
        std::fprintf(stderr, "nv_make_help: %s\n", doc.error().toLocal8Bit().constData());
        return 1;
    }
    if (!doc.WritePdf(QString::fromLocal8Bit(guide.c_str()))) {
        std::fprintf(stderr, "nv_make_help: cannot write %s\n", guide.c_str());
        return 1;
    }
    return WriteSettings(argv[2], guide, doc.TopicPages()) ? 0 : 1;
}
