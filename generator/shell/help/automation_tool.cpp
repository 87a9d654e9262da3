/*
 * Starts the automation tool as a detached process, reaches a running tool through instance
 * messages sent to a marker built from its process id, and shows one information dialog holding an
 * HTML view. The dialog is held in a QPointer, which reads null once the dialog is deleted, for
 * example together with its owner; the next ShowAutomationInfo then builds a new one.
 */
#include "generator/shell/help/automation_tool.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <cstring>

#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "platform/instance/instance_marker.h"
#include "platform/log/trace.h"
#include "platform/process/spawn.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

class CMyVw : public QTextBrowser {
public:
    explicit CMyVw(QWidget* parent) : QTextBrowser(parent) {
        setObjectName("CMyVw");
        // Pages on the web open in the user's browser; local ones here.
        setOpenExternalLinks(true);
        setOpenLinks(true);
    }

    // A page that cannot be read shows an error page naming the file.
    void Navigate(const QString& path) {
        // Both checks are needed: a readable folder is not a page.
        if (!QFileInfo(path).isReadable() || !QFileInfo(path).isFile()) {
            // The path is HTML-escaped, so its characters show as text and not as markup.
            setHtml(QString("<h3>This page cannot be displayed</h3><p>The file <b>%1</b> was not found.</p>")
                        .arg(path.toHtmlEscaped()));
            return;
        }
        setSource(QUrl::fromLocalFile(path));
    }
};

namespace {

QPointer<CInfo> g_pCInfo;

void SendToTool(uint32_t toolPid, bool close) {
    // 0 means no tool has registered its process id, so nothing is sent.
    if (toolPid == 0) return;
    const std::string marker = AutomationToolMarker(toolPid);
    nv::SendInstanceMessage(marker, nv::InstanceMessage::BringToTop);
    if (close) nv::SendInstanceMessage(marker, nv::InstanceMessage::Close);
}

}  // namespace

std::string AutomationToolMarker(uint32_t pid) { return nv::ProcessMarkerName("Aut_NVV2", pid); }

void OnOpenAutomationTool(const char* path) {
    // At most 255 characters of the path are read; a null path gives an empty program text.
    const std::string program = path ? std::string(path, strnlen(path, 255)) : std::string();
    if (!nv::IsExecutableFile(program)) {
        nv::MessageRequest request;
        request.title = nv::ProgramTitle();
        request.text = nv::FromCp1252(LoadStringText(161));
        request.icon = nv::MessageIcon::Error;
        nv::Messages().Show(request);
        return;
    }
    int err = 0;
    // The error code is only written to the trace; the user gets no message.
    if (!nv::SpawnDetached({program}, err)) WriteTrace(TRACE_ERROR, "CreateProcess failed cause %d.", err);
}

void OnCloseAutomationTool(uint32_t toolPid) { SendToTool(toolPid, true); }

void OnBringAutomationToolToTop(uint32_t toolPid) { SendToTool(toolPid, false); }

CInfo::CInfo(QWidget* owner) : QDialog(owner) {
    setObjectName("IDD_INFO");
    // A topmost dialog that can be minimized and closed.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setSizeGripEnabled(true);
    const nv::DialogUnits& du = nv::DialogUnits::Window();
    // The size is given in dialog units and converted to pixels for this window.
    resize(du.Size(538, 356));
    if (!QApplication::windowIcon().isNull()) setWindowIcon(QApplication::windowIcon());
    view_ = new CMyVw(this);
    // The view fills the dialog now and, through resizeEvent, after every resize.
    FitView();
    setWindowTitle(nv::FromCp1252(LoadStringText(256)));
    // Centred on the available area of the primary screen; without a screen it stays where Qt
    // places it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

QTextBrowser* CInfo::View() const { return view_; }

void CInfo::SetPagePath(const QString& path) {
    pagePath_ = path;
    view_->Navigate(path);
}

void CInfo::FitView() {
    if (view_) view_->setGeometry(0, 0, width(), height());
}

void CInfo::resizeEvent(QResizeEvent* event) {
    // The base class handles the event first, then the view is fitted to the new size.
    QDialog::resizeEvent(event);
    FitView();
}

CInfo* AutomationInfoWindow() { return g_pCInfo.data(); }

CInfo* ShowAutomationInfo(QWidget* owner) {
    // The page path is set only when the dialog is created; later calls show the same page.
    if (!g_pCInfo) {
        g_pCInfo = new CInfo(owner);
        g_pCInfo->SetPagePath(QString::fromStdString(g_ProgramFolder) + "AutomationToolInfo.html");
    }
    CInfo* info = g_pCInfo.data();
    // showNormal restores a minimized window, raise and activateWindow bring it to the front.
    info->showNormal();
    info->raise();
    info->activateWindow();
    return info;
}
