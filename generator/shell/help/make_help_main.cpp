// Build step: writes the program's own short user guide (one page per help
// topic) beside the program, and the machine settings an installation
// provides for it: the guide's certifying date, the viewer's time-out and the
// page of each topic.
//   nv_make_help <guide.pdf> <machine settings file>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

struct Topic {
    const char* name;
    const char* title;
    const char* text;
};

// In page order: the topic of page n is entry n - 1.
constexpr Topic kTopics[] = {
    {"HELP-MENU", "Netvolley V2 Zentrel",
     "A traffic generator: up to 16 sender and 16 receiver connections of TCP, UDP and ICMP echo traffic over "
     "IPv4 and IPv6. The Sender Parameters tab sets each sender connection; the Receiver tab sets and starts "
     "the receivers; the Sender Statistics and Throughput tabs follow the traffic. Start and Stop below the tabs "
     "start and stop everything that is ready."},
    {"HELP-EXPORTSTATS-SENDER", "Exporting sender statistics",
     "Choose the export file, the connections and the columns to write. While the export runs, every refresh "
     "of the statistics adds one line per selected connection. The file stops growing at its maximum size."},
    {"HELP-EXPORTSTATS-RECEIVER", "Exporting receiver statistics",
     "Choose the export file, the connections and the columns to write for the receiver connections."},
    {"HELP-THROUGHPUT", "Throughput graph",
     "The graph shows the last 329 points of the sending or receiving throughput, totals or chosen "
     "connections. Each point is the mean of the samples of one unit of time; choose the scale and the "
     "refresh time below the graph."},
    {"HELP-PARAMCNX-SENDER", "Address and interface of a sender connection",
     "Choose the IP version, the local interface and address the connection leaves from, and a fixed source "
     "port if needed."},
    {"HELP-PARAMCNX-RECEIVER", "Address and interface of a receiver connection",
     "Choose the IP version and the local interface and address the connection listens on."},
    {"HELP-UNITARYPARAM", "Traffic parameters of a connection",
     "Sizes, delays and volumes come from fixed values, patterns, laws or a file. The regulator keeps a "
     "chosen throughput."},
    {"HELP-AUTOMATICPARAM", "Automatic mode",
     "In the automatic mode connections start one after another at delays drawn from a law, each with a "
     "volume drawn from a law."},
    {"HELP-EDIT-LAWS-AUTOMATIC-STARTING", "Start-time laws",
     "Edit the laws that draw the delay between two connection starts of the automatic mode."},
    {"HELP-EDIT-LAWS-UNITARY-VOLUME", "Volume laws",
     "Edit the laws that draw the packet sizes of a connection."},
    {"HELP-EDIT-LAWS-AUTOMATIC-VOLUME", "Volume laws of the automatic mode",
     "Edit the laws that draw the volume of each connection of the automatic mode."},
    {"HELP-FILEDOWNLOADING", "File downloading",
     "Download a file from another Netvolley V2 Zentrel: give its host, its port and the file's name in its "
     "public folder \"Netvolley V2 Files\", and where to store it here."},
};

bool WriteGuide(const QString& path) {
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setTitle("Netvolley V2 Zentrel - User Guide");
    pdf.setCreator("Netvolley V2 Zentrel");
    QPainter painter;
    if (!painter.begin(&pdf)) return false;
    const QRect page = painter.viewport();
    bool first = true;
    for (const Topic& t : kTopics) {
        if (!first) pdf.newPage();
        first = false;
        QFont title("Sans", 18, QFont::Bold);
        painter.setFont(title);
        const int margin = page.width() / 12;
        QRect area = page.adjusted(margin, margin, -margin, -margin);
        QRect used;
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t.title, &used);
        area.setTop(used.bottom() + margin / 2);
        painter.setFont(QFont("Sans", 11));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t.text);
    }
    return painter.end();
}

std::string UtcDate(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return {};
    std::tm tm{};
    gmtime_r(&st.st_mtime, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%4.4d%2.2d%2.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: nv_make_help <guide.pdf> <machine settings file>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string guide = argv[1];
    if (!WriteGuide(QString::fromLocal8Bit(guide.c_str()))) {
        std::fprintf(stderr, "nv_make_help: cannot write %s\n", guide.c_str());
        return 1;
    }
    const std::filesystem::path settings = argv[2];
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream out(settings, std::ios::binary | std::ios::trunc);
    out << "; Written by the build: what an installation provides for the user guide.\n";
    out << "AcroReadInfo=\"" << UtcDate(guide) << "\"\n";
    out << "AcroReadTimer=dword:00000005\n";
    int pageNumber = 1;
    for (const Topic& t : kTopics) {
        char line[128];
        std::snprintf(line, sizeof line, "%s=dword:%08x\n", t.name, pageNumber++);
        out << line;
    }
    out.close();
    return out ? 0 : 1;
}
