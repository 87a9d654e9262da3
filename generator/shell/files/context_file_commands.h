#pragma once
// The File commands of the main window (New, Open, Save, Save As, the recent
// contexts), the unsaved-changes question and the window title. The object
// is also the context host of every load (nv::SetContextHost), so that loads
// from the start-up and from the automation server update the same window.
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "generator/config/context_file.h"
#include "generator/shell/files/recent_file_list.h"
#include "platform/settings/settings_store.h"

class QMenu;
class QWidget;

// What the main dialog and the pages do for the File commands.
class FileCommandsHost {
public:
    virtual ~FileCommandsHost() = default;
    // The main window, nullptr while there is none.
    virtual QWidget* MainWindow() const = 0;
    // A sender connection runs or a receiver connection is active (the
    // default reads the live run-time records).
    virtual bool AnyConnectionActive() const;
    // Asks the file-download listener to stop (not quietly); false while it
    // serves a download or when it did not stop. The default asks the
    // application object.
    virtual bool StopFileReceiving();
    // Starts the file-download listener when it is stopped.
    virtual void RestartFileReceiver() = 0;
    // The busy flag of the main Start button, and the main buttons' state
    // recomputed from the connections once it is cleared.
    virtual void SetBusy(bool /*busy*/) {}
    virtual void UpdateMainButtons() {}
    // Closes both statistics export files that are open (with their traces).
    virtual void CloseExportFiles() {}
    // Run-time records of the connections back to "no value yet" (the
    // defaults work on the live statistics area).
    virtual void ResetSenderRuntime();
    virtual void ResetReceiverRuntime();
    // After the defaults: the whole statistics area (and, in an override,
    // the receiving flag of the receiver page).
    virtual void ResetAllStatistics();
    // Reloads the pages from g_Context after a load (the rows of the parts
    // named), then the sender statistics and throughput pages.
    virtual void ReloadPages(bool /*senderRows*/, bool /*receiverRows*/) {}
    // Reloads every page after File New, the read-only sender page included.
    virtual void ReloadPagesAfterNew() { ReloadPages(true, true); }
    // The session of the desktop is ending: no question is asked.
    virtual bool SessionEnding() const { return false; }
    // File dialogs; an empty text = cancelled. The defaults show QFileDialog.
    virtual QString AskOpenFileName(const QString& folder);
    virtual QString AskSaveFileName(const QString& proposed, const QString& folder);
};

class CContextFileCommands : public QObject, public nv::ContextHost {
    Q_OBJECT
public:
    // The recent list is kept in the profile when one is given.
    explicit CContextFileCommands(FileCommandsHost& host, std::optional<nv::Profile> profile = std::nullopt,
                                  QObject* parent = nullptr);
    ~CContextFileCommands() override;

    // forAutomation: the automation's LOAD CONTEXT of a new context for the
    // part in m_bLoadForSender; it acts as while a scenario runs (no question,
    // no box, the part alone reset, a refusal in the part's pending text),
    // whether a scenario runs or not.
    void OnFileNew(bool forAutomation = false);
    void OnFileOpen();
    // true when the context was written.
    bool OnFileSave();
    bool OnFileSaveAs();
    // A recent-list entry.
    void OpenDocumentFile(const std::string& path);
    // Asks whether unsaved changes are to be saved first. false: the user
    // cancelled, or the save failed; the caller must not discard the changes.
    bool PromptSaveContext();

    // Adds "&New", "&Open ...", "&Save", "Save &As ..." and the "Recent
    // &Contexts ..." sub-menu to a File menu.
    void AddFileMenuItems(QMenu* fileMenu);
    // Rewrites the recent sub-menu from the list.
    void FillRecentMenu(QMenu* menu);
    const CRecentFileList& recentFiles() const { return recent_; }

    // nv::ContextHost
    void SetBusy(bool busy) override { host_.SetBusy(busy); }
    void UpdateMainButtons() override { host_.UpdateMainButtons(); }
    bool ScenarioRunning() const override;
    void OnContextDefaults() override;
    void CloseExportFiles() override { host_.CloseExportFiles(); }
    void ResetSenderRuntime() override { host_.ResetSenderRuntime(); }
    void ResetReceiverRuntime() override { host_.ResetReceiverRuntime(); }
    void SetAutoCompleteEnabled(bool enabled) override;
    void ReloadPages(bool senderRows, bool receiverRows) override {
        host_.ReloadPages(senderRows, receiverRows);
    }
    void UpdateWindowTitle() override;
    void AddToRecentFileList(const std::string& path) override;
    void RestartFileReceiver() override { host_.RestartFileReceiver(); }
    void ShowError(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    void SetPendingLoadError(bool senderPart, const std::string& text) override;

    // The caption the main window gets now.
    QString WindowTitle() const;

private:
    void EndBusy();
    bool LoadForSender() const;

    FileCommandsHost& host_;
    std::optional<nv::Profile> profile_;
    CRecentFileList recent_;
    bool saved_ = false;  // the last Save wrote the file
};

// Converts between file paths and window texts.
QString PathToText(const std::string& path);
std::string TextToPath(const QString& text);
