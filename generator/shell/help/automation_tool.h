#pragma once
// The "Automation Tool" menu of the generator: start the tool, close it,
// bring it to the front, and the information window that says what it is for.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>

class QTextBrowser;

// Starts the tool at path (argv [path], no shell). A path that is not an
// executable file gives string 161 (error icon, no owner); a failed start
// only a trace line.
void OnOpenAutomationTool(const char* path);
// The tool registered its process id over RPC (0: none yet). Close and
// bring-to-top are instance messages to its process marker, so they never
// reach another program that may since hold that id.
void OnCloseAutomationTool(uint32_t toolPid);
void OnBringAutomationToolToTop(uint32_t toolPid);
// The tool's process marker for pid.
std::string AutomationToolMarker(uint32_t pid);

// The HTML view of the information window.
class CMyVw;

// The information window (dialog 165): resizable, topmost, the page
// "AutomationToolInfo.html" of the program folder filling it. Created once;
// closing only hides it.
class CInfo : public QDialog {
    Q_OBJECT
public:
    explicit CInfo(QWidget* owner = nullptr);
    void SetPagePath(const QString& path);
    const QString& PagePath() const { return pagePath_; }
    QTextBrowser* View() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitView();
    QString pagePath_;
    CMyVw* view_ = nullptr;
};

// Shows the information window: created on the first request (owned by
// owner, the main dialog), restored and raised on the next ones.
CInfo* ShowAutomationInfo(QWidget* owner);
// The window once created (the one of the run), else nullptr.
CInfo* AutomationInfoWindow();
