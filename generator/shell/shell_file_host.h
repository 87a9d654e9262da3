#pragma once
// What the application and its main dialog do for the File commands.
#include "generator/shell/files/context_file_commands.h"

class CNetvolleyApp;

class ShellFileHost : public FileCommandsHost {
public:
    explicit ShellFileHost(CNetvolleyApp& app) : app_(app) {}
    QWidget* MainWindow() const override;
    void RestartFileReceiver() override;
    bool SessionEnding() const override;
    void SetBusy(bool busy) override;
    void UpdateMainButtons() override;
    void CloseExportFiles() override;
    void ReloadPages(bool senderRows, bool receiverRows) override;
    // The pages, then the read-only sender page of scenario mode.
    void ReloadPagesAfterNew() override;

private:
    CNetvolleyApp& app_;
};

// Adds the File menu (New, Open, Save, Save As, the recent contexts, Exit)
// to the main dialog and asks about unsaved changes before it closes.
void InstallFileMenu(class CNetvolleyDlg& dlg, CNetvolleyApp& app, CContextFileCommands& commands);

// The context part of the start-up sequence, once every page exists: the
// current record counts as saved, File New runs, then the context named on
// the command line (or the last session's) is loaded.
void RunContextStartup(CNetvolleyApp& app, CContextFileCommands& commands);
