/*
 * ShellFileHost answers the File commands by forwarding to the main dialog through the global
 * g_pMainDialog, and each forward does nothing while that pointer is null; only the file receiver
 * restart goes to the application instead. InstallFileMenu adds Exit after the commands' own items
 * and connects the dialog's close, start-up, title and exit hooks to the commands and the
 * application.
 */
#include "generator/shell/shell_file_host.h"

#include <QMenu>
#include <QMenuBar>

#include "generator/shell/netvolley_app.h"
#include "generator/shell/netvolley_dlg.h"

QWidget* ShellFileHost::MainWindow() const { return g_pMainDialog; }

void ShellFileHost::RestartFileReceiver() { app_.StartFileReceiver(); }

bool ShellFileHost::SessionEnding() const { return g_SessionEnding.load(); }

void ShellFileHost::SetBusy(bool busy) {
    if (g_pMainDialog) g_pMainDialog->SetBusy(busy);
}

void ShellFileHost::UpdateMainButtons() {
    if (g_pMainDialog) g_pMainDialog->RequestMainButtons();
}

void ShellFileHost::CloseExportFiles() {
    if (g_pMainDialog) g_pMainDialog->Links().CloseExportFiles();
}

void ShellFileHost::ReloadPages(bool senderRows, bool receiverRows) {
    if (g_pMainDialog) g_pMainDialog->ReloadPagesFromContext(senderRows, receiverRows);
}

void ShellFileHost::ReloadPagesAfterNew() {
    ReloadPages(true, true);
    if (g_pMainDialog && g_pMainDialog->Page(PageSlot::AutoSenderStats)) g_pMainDialog->Links().AutoSenderFillDialog();
}

void InstallFileMenu(CNetvolleyDlg& dlg, CNetvolleyApp& app, CContextFileCommands& commands) {
    QMenu* file = dlg.fileMenu();
    commands.AddFileMenuItems(file);
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName("ID_APP_EXIT");
    QObject::connect(exit, &QAction::triggered, &app, [&app] { app.OnAppExit(); });
    commands.UpdateWindowTitle();
    // Each hook captures app and commands by reference, so both must outlive the dialog. Closing
    // goes ahead only when PromptSaveContext returns true.
    dlg.canClose = [&commands] { return commands.PromptSaveContext(); };
    dlg.contextStartup = [&app, &commands] { RunContextStartup(app, commands); };
    dlg.updateWindowTitle = [&commands] { commands.UpdateWindowTitle(); };
    dlg.appExit = [&app] { app.OnAppExit(); };
}

void RunContextStartup(CNetvolleyApp& app, CContextFileCommands& commands) {
    // The records are equal, so File New asks nothing.
    nv::MarkContextSaved();
    commands.OnFileNew();
    // A bare context path, when one was given, replaces the command-line context before the load.
    if (!app.m_strBareContextPath.empty()) app.m_szCommandLineContext = app.m_strBareContextPath;
    // Any option (-R, -S01, -FROMAUTOMATION ...) means that nobody watches:
    // the last session's context, loaded in their place, shows no box either.
    const bool interactive = app.m_bContextGiven == 0 && app.m_bStartedWithOptions == 0;
    if (!app.m_szCommandLineContext.empty())
        LoadContextFile(app.m_szCommandLineContext.c_str(), interactive, false, false);
}
