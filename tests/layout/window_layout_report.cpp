// Gathers the layout check's findings of every picture in the screenshots
// folder into layout-report.txt and a contact sheet index.html; the exit
// status is 1 when a finding is not in the allow-list, or when a picture of
// a window is marked as no window (so that the check never measured it).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

#include "tests/layout/layout_allow_list.h"

namespace {

struct Finding {
    QString line;
    const nvlayout::Allowed* allowed = nullptr;
};

struct Picture {
    QString name;
    bool checked = false;
    // What a picture that is no window shows (a page, a sheet of icons): the
    // layout check measured nothing in it.
    QString notAWindow;
    // Marked as no window while it shows one.
    bool windowMarkedAsNone = false;
    QList<Finding> findings;
};

// A finding's line is "<picture>: <control>: <problem> by <n> px": an entry
// matches when it names that very control and that very problem (a group's
// whole name, not the start of it).
const nvlayout::Allowed* AllowedEntry(const QString& picture, const QString& line) {
    static const QRegularExpression measure(QStringLiteral(" by -?\\d+ px$"));
    const QString head = picture + QStringLiteral(": ");
    if (!line.startsWith(head)) return nullptr;
    QString rest = line.mid(head.size());
    rest.remove(measure);
    for (const nvlayout::Allowed& a : nvlayout::kAllowed) {
        if (picture.startsWith(QLatin1String(a.picture)) &&
            rest == QLatin1String(a.control) + QStringLiteral(": ") + QLatin1String(a.problem))
            return &a;
    }
    return nullptr;
}

// The window class a picture is named after: "CConfigCnx" for
// "CConfigCnx-ipv4only".
QString ClassOf(const QString& picture) { return picture.section(QLatin1Char('-'), 0, 0); }

// A picture marked as no window that shows a window all the same: named
// after a window class (this system's classes are named "C" and a capital),
// or after the class of a picture that the check measured.
void FindWindowsMarkedAsNone(QList<Picture>& pictures) {
    QSet<QString> measured;
    for (const Picture& p : pictures)
        if (p.checked && p.notAWindow.isEmpty()) measured.insert(ClassOf(p.name));
    static const QRegularExpression windowClass(QStringLiteral("^C[A-Z][a-z]"));
    for (Picture& p : pictures)
        p.windowMarkedAsNone =
            !p.notAWindow.isEmpty() && (measured.contains(ClassOf(p.name)) || windowClass.match(p.name).hasMatch());
}

const char* const kMarkedAsNone = "a window marked as no window, so never measured";

Picture Read(const QDir& dir, const QString& png) {
    Picture p;
    p.name = QFileInfo(png).completeBaseName();
    QFile f(dir.filePath(p.name + QStringLiteral(".layout.txt")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return p;
    p.checked = true;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // "#" lines are notes, such as what a picture that is no window shows.
        static const QString kNotAWindow = QStringLiteral("# not a window:");
        if (line.startsWith(kNotAWindow)) p.notAWindow = line.mid(kNotAWindow.size()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) p.findings.push_back({line, AllowedEntry(p.name, line)});
    }
    return p;
}

QString Html(QString s) { return s.toHtmlEscaped(); }

void WriteReport(const QDir& dir, const QList<Picture>& pictures) {
    QFile f(dir.filePath(QStringLiteral("layout-report.txt")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    QTextStream out(&f);
    for (const Picture& p : pictures) {
        if (!p.checked) out << p.name << ": not checked (no findings file beside the picture)\n";
        if (p.windowMarkedAsNone) out << p.name << ": " << kMarkedAsNone << '\n';
        for (const Finding& x : p.findings) {
            out << x.line;
            if (x.allowed) out << "  [allowed: " << x.allowed->why << ']';
            out << '\n';
        }
    }
}

qsizetype Windows(const QList<Picture>& pictures) {
    return std::count_if(pictures.begin(), pictures.end(), [](const Picture& p) { return p.notAWindow.isEmpty(); });
}

void WriteContactSheet(const QDir& dir, const QList<Picture>& pictures) {
    QFile f(dir.filePath(QStringLiteral("index.html")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    QTextStream out(&f);
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Windows</title>\n"
           "<style>body{font-family:sans-serif}td{vertical-align:top;padding:8px;border-bottom:1px solid #ccc}"
           ".bad{color:#b00}.ok{color:#070}.allowed{color:#777}.none{color:#555;font-style:italic}"
           "img{max-width:900px}</style></head><body>\n"
        << "<h1>" << pictures.size() << " pictures, " << Windows(pictures) << " of them windows</h1>\n<table>\n";
    for (const Picture& p : pictures) {
        out << "<tr><td><img src=\"" << Html(p.name) << ".png\" alt=\"" << Html(p.name) << "\"></td><td><b>"
            << Html(p.name) << "</b><br>\n";
        if (!p.checked) out << "<span class=\"bad\">not checked</span>\n";
        if (p.windowMarkedAsNone) out << "<span class=\"bad\">" << kMarkedAsNone << "</span>\n";
        if (p.checked && !p.notAWindow.isEmpty())
            out << "<span class=\"none\">not measured (not a window: " << Html(p.notAWindow) << ")</span>\n";
        else if (p.checked && p.findings.isEmpty())
            out << "<span class=\"ok\">no findings</span>\n";
        for (const Finding& x : p.findings) {
            if (x.allowed)
                out << "<div class=\"allowed\">" << Html(x.line) << " (allowed: " << Html(QString::fromUtf8(x.allowed->why))
                    << ")</div>\n";
            else
                out << "<div class=\"bad\">" << Html(x.line) << "</div>\n";
        }
        out << "</td></tr>\n";
    }
    out << "</table></body></html>\n";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_layout_report <screenshots folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QList<Picture> pictures;
    for (const QString& png : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) pictures.push_back(Read(dir, png));
    FindWindowsMarkedAsNone(pictures);
    WriteReport(dir, pictures);
    WriteContactSheet(dir, pictures);
    int failures = 0;
    for (const Picture& p : pictures) {
        if (p.windowMarkedAsNone) {
            std::printf("%s: %s\n", qPrintable(p.name), kMarkedAsNone);
            ++failures;
        }
        if (!p.checked) {
            std::printf("%s: not checked\n", qPrintable(p.name));
            ++failures;
        }
        for (const Finding& x : p.findings) {
            if (x.allowed) continue;
            std::printf("%s\n", qPrintable(x.line));
            ++failures;
        }
    }
    std::printf("%lld pictures, %d findings outside the allow-list; report: %s\n", static_cast<long long>(pictures.size()),
                failures, qPrintable(dir.filePath(QStringLiteral("layout-report.txt"))));
    return pictures.isEmpty() || failures ? 1 : 0;
}
