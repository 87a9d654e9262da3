/*
 * Opens the PDF user guide at the page of a help topic, in two passes through one shared wait
 * state. The first ShowHelpPage call only stores the topic and shows the wait window; that
 * window's first paint queues a second ShowHelpPage call with the stored topic. The second call
 * checks that the guide exists and that a PDF application is set, reads the topic's page from the
 * machine settings, and opens the file with a page fragment. It closes the wait window on every
 * path and shows a warning for any failure. Tests can swap the desktop viewer through
 * SetHelpViewer.
 */
#include "generator/shell/help/help_page.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/settings/help_settings.h"
#include "platform/log/trace.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

std::atomic<uint8_t> g_UserGuideOpened{0};

namespace {

class DesktopHelpViewer : public HelpViewer {
public:
    // Asks xdg-mime for the default PDF application. A query still running after 3 s is killed and
    // reaped, then counts as none. Only a normal exit with code 0 and non-blank output counts as
    // an application being set.
    bool HasPdfApplication() override {
        QProcess query;
        query.start("xdg-mime", {"query", "default", "application/pdf"});
        if (!query.waitForFinished(3000)) {
            query.kill();
            query.waitForFinished(1000);
            return false;
        }
        return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
               !query.readAllStandardOutput().trimmed().isEmpty();
    }
    bool Open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

// Set by SetHelpViewer; while nullptr, CurrentHelpViewer falls back to the desktop viewer.
HelpViewer* g_viewer = nullptr;

// Clears the state's pointer before hiding the window, so a queued request that has not run yet
// finds no window and does nothing. Deletion is deferred because this can run inside that very
// window's queued call. Resetting the posted flag lets the next window post its own request.
void CloseWaitWindow() {
    HelpWaitState& w = HelpWait();
    if (w.m_hHelpWaitWnd) {
        CHelpWaitWindow* window = w.m_hHelpWaitWnd;
        w.m_hHelpWaitWnd = nullptr;
        window->hide();
        window->deleteLater();
    }
    w.m_bHelpRequestPosted = false;
}

// The guide's last-write date in UTC, "%4.4d%2.2d%2.2d"; empty when missing.
std::string FileDateUtc(const std::string& path) {
    // Only a regular file gives a date; a folder or a missing path gives an empty string. The date
    // is the modification time in UTC, as eight digits: year, month, day.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::tm tm{};
    gmtime_r(&st.st_mtime, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%4.4d%2.2d%2.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

bool ProductKeyExists(const char* key) {
    return nv::RegKey::Open(nv::RegRoot::LocalMachine, key, false).has_value();
}

// A null topic is stored as empty. The posted flag is cleared so that the new window's first paint
// sends the request.
void CreateHelpWaitWindow(const char* topic) {
    HelpWaitState& w = HelpWait();
    nv::CopyToField(w.m_szHelpTopic, topic ? std::string_view(topic) : std::string_view());
    w.m_bHelpRequestPosted = false;
    auto* window = new CHelpWaitWindow();
    w.m_hHelpWaitWnd = window;
    window->show();
    window->raise();
}

}  // namespace

HelpWaitState& HelpWait() {
    static HelpWaitState state;
    return state;
}

HelpViewer& CurrentHelpViewer() {
    static DesktopHelpViewer desktop;
    return g_viewer ? *g_viewer : desktop;
}

void SetHelpViewer(HelpViewer* viewer) { g_viewer = viewer; }

const char* HelpErrorName(int code) {
    switch (code) {
        case EHP_NO_ERROR: return "EHP_NO_ERROR";
        case EHP_REGISTRY_ENTRY_INVALID: return "EHP_REGISTRY_ENTRY_INVALID";
        case EHP_REGISTRY_KEY_NOT_FOUND: return "EHP_REGISTRY_KEY_NOT_FOUND";
        case EHP_FILE_NOT_FOUND: return "EHP_FILE_NOT_FOUND";
        case EHP_FILE_INVALID: return "EHP_FILE_INVALID";
        case EHP_INDEX_INVALID: return "EHP_INDEX_INVALID";
        case EHP_ACROREAD_ERROR: return "EHP_ACROREAD_ERROR";
        case EHP_ACROREAD_NOTINSTALLED: return "EHP_ACROREAD_NOTINSTALLED";
        default: return "UnKnown error";
    }
}

// Maps codes 1 to 7 onto string numbers 11 to 17, so EHP_FILE_INVALID (4) gives 14. EHP_NO_ERROR
// and unknown codes give -1.
int HelpErrorStringId(int code) {
    if (code >= EHP_REGISTRY_ENTRY_INVALID && code <= EHP_ACROREAD_NOTINSTALLED) return 10 + code;
    return -1;
}

int CheckAcroReadReady(const std::string& folder, const char* file) {
    // The folder is joined to the file with no separator, so it must end with one. A null file
    // leaves the folder alone.
    const std::string path = folder + (file ? file : "");
    WriteTrace(TRACE_ERROR, "CheckAcroReadReady() %s", path.c_str());
    if (FileDateUtc(path).empty()) return EHP_FILE_NOT_FOUND;
    if (!CurrentHelpViewer().HasPdfApplication()) return EHP_ACROREAD_NOTINSTALLED;
    return EHP_NO_ERROR;
}

int GetHelpPage(const std::string& folder, const char* file, const char* productKey, const char* topic) {
    (void)productKey;  // one machine key here: the settings reader knows it
    const std::string path = folder + (file ? file : "");
    const HelpSettings settings = ReadHelpSettings(topic);
    int code = EHP_NO_ERROR;
    uint32_t page = 0;
    if (!settings.keyFound || !settings.acroReadInfo) {
        code = EHP_REGISTRY_ENTRY_INVALID;
    } else {
        const std::string date = FileDateUtc(path);
        if (date.empty()) {
            code = EHP_FILE_NOT_FOUND;
        } else if (settings.acroReadInfo->rfind(date, 0) != 0) {
            WriteTrace(TRACE_ERROR, "File date '%s' registry '%s'\n", date.c_str(), settings.acroReadInfo->c_str());
            code = EHP_FILE_INVALID;
        } else if (!settings.page) {
            code = EHP_INDEX_INVALID;
        } else {
            page = *settings.page;
        }
    }
    if (code != EHP_NO_ERROR) {
        WriteTrace(TRACE_ERROR, "GetHelpPage() failed cause %d\n", code);
    } else {
        WriteTrace(TRACE_DETAIL, "File '%s' Page %u\n", file ? file : "", page);
        // A page of 12 gives the URL fragment "page=12".
        QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
        url.setFragment(QString("page=%1").arg(page));
        if (CurrentHelpViewer().Open(url)) {
            g_UserGuideOpened.store(1);
        } else {
            WriteTrace(TRACE_ERROR, "Opening '%s' failed\n", url.toString().toUtf8().constData());
            code = EHP_ACROREAD_ERROR;
        }
    }
    // Runs on success and on every failure, so the wait window never outlives the request.
    CloseWaitWindow();
    return code;
}

int CloseHelpDocument(const std::string& folder, const char* file) {
    (void)folder;
    WriteTrace(TRACE_DETAIL, "Close File '%s'\n", file ? file : "");
    WriteTrace(TRACE_DETAIL, "The user guide stays open in the user's viewer\n");
    return 0;
}

int ShowHelpPage(const char* topic) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Its destructor restores the wait cursor on every return, including the early one below.
    struct RestoreCursor {
        ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    HelpWaitState& w = HelpWait();
    // First pass: only the window is made and EHP_NO_ERROR is returned. The guide is opened later,
    // from the window's first paint.
    if (!w.m_hHelpWaitWnd) {
        CreateHelpWaitWindow(topic);
        return EHP_NO_ERROR;
    }
    // Cuts the topic to the 511 characters the state's field holds, matching what the first pass
    // stored.
    const std::string wanted = topic ? std::string(topic).substr(0, sizeof w.m_szHelpTopic - 1) : std::string();
    WriteTrace(TRACE_ERROR, "ShowHelpPage page '%s'", wanted.c_str());
    int code = CheckAcroReadReady(g_ProgramFolder, kUserGuideFile);
    if (code == EHP_NO_ERROR) {
        code = ProductKeyExists(kHelpProductKey)
                   ? GetHelpPage(g_ProgramFolder, kUserGuideFile, kHelpProductKey, wanted.c_str())
                   : EHP_REGISTRY_ENTRY_INVALID;
    }
    if (code != EHP_NO_ERROR) {
        WriteTrace(TRACE_DETAIL, "HELP export stats '%s'", HelpErrorName(code));
        const int id = HelpErrorStringId(code);
        char text[1024];
        // Only EHP_INDEX_INVALID maps to 15, whose text takes the topic. An unknown code takes
        // text 18 with the code's name. Other texts go through "%s", so a percent sign in them is
        // printed as it stands.
        if (id == 15)
            std::snprintf(text, sizeof text, LoadStringText(15), wanted.c_str());
        else if (id < 0)
            std::snprintf(text, sizeof text, LoadStringText(18), HelpErrorName(code));
        else
            std::snprintf(text, sizeof text, "%s", LoadStringText(id));
        // The wait window stays on top, so it is closed before the warning is shown.
        CloseWaitWindow();
        nv::MessageRequest request;
        request.title = nv::ProgramTitle();
        request.text = nv::FromCp1252(text);
        request.icon = nv::MessageIcon::Warning;
        nv::Messages().Show(request);
    }
    return code;
}

CHelpWaitWindow::CHelpWaitWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("IDD_HELP_WAIT");
    setWindowTitle("Netvolley V2 Zentrel - Help");
    // The window is not deleted on close; CloseWaitWindow deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    setFont(du.font());
    setFixedSize(du.Size(187, 40));
    text_ = new QLabel("Please wait while Netvolley V2 is loading\nAdobe Reader to display the help...", this);
    text_->setObjectName("IDC_HELP_WAIT_TEXT");
    text_->setAccessibleName(text_->text().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    text_->setAlignment(Qt::AlignCenter);
    text_->setGeometry(du.Rect(7, 7, 173, 26));
    // Centres the fixed-size window on the primary screen's available area; with no screen it
    // stays where Qt puts it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void CHelpWaitWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    HelpWaitState& w = HelpWait();
    // Posts at most one request per window. The call is queued so this paint finishes and the
    // window shows before the viewer check, which can block for seconds. The lambda checks again
    // that a window still exists.
    if (w.m_hHelpWaitWnd == this && !w.m_bHelpRequestPosted) {
        w.m_bHelpRequestPosted = true;
        QMetaObject::invokeMethod(
            this,
            [] {
                HelpWaitState& s = HelpWait();
                if (s.m_hHelpWaitWnd) ShowHelpPage(s.m_szHelpTopic);
            },
            Qt::QueuedConnection);
    }
}
