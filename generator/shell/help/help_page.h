#pragma once
// Help: every Help button and the Help menu open the user guide (a PDF beside
// the program) at the page of the calling window's topic. The pages, the
// guide's certifying date and the reader's time-out are machine settings
// written by the installation. While the viewer starts, a small topmost
// window asks the user to wait.
#include <QDialog>
#include <QUrl>
#include <atomic>
#include <cstdint>
#include <string>

class QLabel;

// Help error codes.
enum HelpError : int {
    EHP_NO_ERROR = 0,
    EHP_REGISTRY_ENTRY_INVALID = 1,
    EHP_REGISTRY_KEY_NOT_FOUND = 2,
    EHP_FILE_NOT_FOUND = 3,
    EHP_FILE_INVALID = 4,
    EHP_INDEX_INVALID = 5,
    EHP_ACROREAD_ERROR = 6,
    EHP_ACROREAD_NOTINSTALLED = 7,
};

inline constexpr const char* kUserGuideFile = "NetvolleyV2_Zentrel_UserGuide.pdf";
inline constexpr const char* kHelpProductKey = "SOFTWARE\\Korvex\\NetvolleyV2Zentrel";

// Set once the guide was opened at a page.
extern std::atomic<uint8_t> g_UserGuideOpened;

const char* HelpErrorName(int code);
// The message's string number (11 to 17), or -1.
int HelpErrorStringId(int code);

// The one entry point of every help button and menu. The first call opens
// the wait window and returns; the page is opened once the window is drawn.
int ShowHelpPage(const char* topic);
// Opens the guide (folder + file) at the topic's page.
int GetHelpPage(const std::string& folder, const char* file, const char* productKey, const char* topic);
// Whether the guide exists and an application shows PDF files.
int CheckAcroReadReady(const std::string& folder, const char* file);
// At shutdown: the guide belongs to the user's viewer and cannot be closed
// from here; this traces so and returns 0.
int CloseHelpDocument(const std::string& folder, const char* file);

// What the help needs of the desktop; tests replace it.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // An application is set for "application/pdf".
    virtual bool HasPdfApplication() = 0;
    // Opens the document URL in that application.
    virtual bool Open(const QUrl& url) = 0;
};
HelpViewer& CurrentHelpViewer();
// nullptr restores the desktop's viewer (xdg-mime, QDesktopServices).
void SetHelpViewer(HelpViewer* viewer);

// The wait window (dialog 267): centred, topmost, one centred text. When it
// has been drawn the first time it asks for the topic's page through the
// event queue.
class CHelpWaitWindow : public QDialog {
    Q_OBJECT
public:
    explicit CHelpWaitWindow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* text_;
};

// The wait window while it is open (nullptr otherwise), the topic it serves
// and whether it has posted its request.
struct HelpWaitState {
    CHelpWaitWindow* m_hHelpWaitWnd = nullptr;
    char m_szHelpTopic[512] = {};
    bool m_bHelpRequestPosted = false;
};
HelpWaitState& HelpWait();
