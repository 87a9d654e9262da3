/*
 * Carries out the File menu's context commands: New, Open, Save, Save As and the recent-contexts
 * list. CContextFileCommands holds the order of steps, and FileCommandsHost supplies the main
 * window, connection and statistics state, the file receiver and the file dialogs. State is shared
 * through the global context path, the unsaved-changes mark, the application data fields and
 * saved_, which OnFileSave sets for OnFileSaveAs. Commands that replace the context first refuse
 * while any connection runs, then offer to save, then stop file receiving. They act only after
 * that, and New restarts the receiver once it has finished.
 */
#include "generator/shell/files/context_file_commands.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMetaObject>
#include <QThread>
#include <QWidget>
#include <cstring>

#include "platform/ui/house_style.h"
#include "platform/log/trace.h"
#include "generator/statistics/cnx_runtime.h"
#include "generator/statistics/rx_cnx_runtime.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/config/context_defaults.h"
#include "generator/config/context_texts.h"
#include "generator/settings/app_data.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/file_failure.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

namespace {

// One filter serves both the open and the save dialog.
constexpr const char* kFilter = "Netvolley V2 Zentrel context (*.Ctx)";

// The message text is loaded from the string table by id and converted from code page 1252. Only
// PromptSaveContext uses the returned answer.
nv::MessageAnswer Box(int stringId, nv::MessageIcon icon, QWidget* owner,
                      nv::MessageButtons buttons = nv::MessageButtons::Ok) {
    nv::MessageRequest r;
    r.title = QString::fromLatin1(nv::texts::kProgramTitle);
    r.text = nv::FromCp1252(LoadStringText(stringId));
    r.icon = icon;
    r.buttons = buttons;
    r.owner = owner;
    return nv::Messages().Show(r);
}

// Unattended commands report refusals here instead of in a box, in the sender's or the receiver's
// load-error field. Without application data the text is dropped.
void SetPendingText(bool senderPart, const std::string& text) {
    CNetvolleyAppData* app = TheAppData();
    if (!app) return;
    if (senderPart)
        nv::CopyToField(app->m_szSenderLoadError, text);
    else
        nv::CopyToField(app->m_szReceiverLoadError, text);
}

bool OnGuiThread(const QObject* o) {
    return QThread::currentThread() == o->thread();
}

}  // namespace

// Both helpers use the local 8-bit file name encoding, so a path converted to text and back comes
// out the same.
QString PathToText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
std::string TextToPath(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// Checks every one of the kCnxCount slots. The first running sender connection or active receiver
// connection returns true. The relaxed loads give only a momentary snapshot.
bool FileCommandsHost::AnyConnectionActive() const {
    for (int i = 0; i < nv::kCnxCount; ++i) {
        if (g_RuntimeStatistics.Cnx[i].Running.load(std::memory_order_relaxed)) return true;
        if (g_RuntimeStatistics.RxCnx[i].Active.load(std::memory_order_relaxed)) return true;
    }
    return false;
}

bool FileCommandsHost::StopFileReceiving() {
    CNetvolleyAppData* app = TheAppData();
    // With no application data there is nothing to stop, so this counts as success.
    return !app || app->StopFileReceiving(false);
}

void FileCommandsHost::ResetSenderRuntime() {
    for (CnxRuntime& r : g_RuntimeStatistics.Cnx) {
        nv::ClearCnxRuntime(r);
        nv::SetCnxNoValues(r);
    }
}

void FileCommandsHost::ResetReceiverRuntime() {
    for (RxCnxRuntime& r : g_RuntimeStatistics.RxCnx) {
        nv::ClearRxCnxRuntime(r, false);
        nv::SetRxNoValues(r);
    }
}

void FileCommandsHost::ResetAllStatistics() {
    nv::ResetRuntimeStatistics(g_RuntimeStatistics);
}

// Only an existing file can be chosen. Cancelling, or accepting with nothing selected, gives an
// empty string, which callers treat as a cancel.
QString FileCommandsHost::AskOpenFileName(const QString& folder) {
    QFileDialog dlg(MainWindow(), QString(), folder, QString::fromLatin1(kFilter));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix("Ctx");
    nv::ShowFileColumnsWhole(&dlg);
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                             : QString();
}

QString FileCommandsHost::AskSaveFileName(const QString& proposed, const QString& folder) {
    // The dialog starts at the proposed path if there is one, otherwise at the folder. An untitled
    // context has an empty path, so it opens at the folder.
    QFileDialog dlg(MainWindow(), QString(), proposed.isEmpty() ? folder : proposed,
                    QString::fromLatin1(kFilter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);  // asks before an existing file is replaced
    dlg.setDefaultSuffix("Ctx");
    nv::ShowFileColumnsWhole(&dlg);
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                             : QString();
}

CContextFileCommands::CContextFileCommands(FileCommandsHost& host, std::optional<nv::Profile> profile,
                                           QObject* parent)
    : QObject(parent), host_(host), profile_(std::move(profile)) {
    // Without a profile, the recent list starts empty and is never saved, because
    // AddToRecentFileList saves only when a profile exists.
    if (profile_) recent_.Load(*profile_);
}

CContextFileCommands::~CContextFileCommands() {
    // The global host is cleared only if it is this object, so a different registered host is left
    // in place.
    if (&nv::CurrentContextHost() == this) nv::SetContextHost(nullptr);
}

bool CContextFileCommands::ScenarioRunning() const {
    const CNetvolleyAppData* app = TheAppData();
    return app && app->m_bScenarioMode.load() != 0;
}

bool CContextFileCommands::LoadForSender() const {
    const CNetvolleyAppData* app = TheAppData();
    return app && app->m_bLoadForSender != 0;
}

void CContextFileCommands::OnContextDefaults() {
    host_.ResetAllStatistics();
    // Clearing the stop request lets a file receiver started afterwards keep listening instead of
    // ending at its first check.
    g_bStopFileReceiver.store(0);
}

void CContextFileCommands::SetAutoCompleteEnabled(bool enabled) {
    if (CNetvolleyAppData* app = TheAppData()) app->m_bAutoCompleteEnabled = enabled ? 1 : 0;
}

namespace {

void ShowLoadBox(const std::string& text, nv::MessageIcon icon) {
    nv::MessageRequest r;
    r.title = QString::fromLatin1(nv::texts::kProgramTitle);
    r.text = nv::FromCp1252(text);
    r.icon = icon;
    nv::Messages().Show(r);
}

}  // namespace

void CContextFileCommands::ShowError(const std::string& text) {
    ShowLoadBox(text, nv::MessageIcon::Error);
}

void CContextFileCommands::ShowWarning(const std::string& text) {
    ShowLoadBox(text, nv::MessageIcon::Warning);
}

void CContextFileCommands::SetPendingLoadError(bool senderPart, const std::string& text) {
    SetPendingText(senderPart, text);
}

QString CContextFileCommands::WindowTitle() const {
    const QString title = QString::fromLatin1(nv::texts::kProgramTitle);
    // A running scenario's suffix takes the place of the file name. Otherwise an untitled context
    // shows the bare program title, and a path such as /x/a.Ctx gives "<title> - /x/a.Ctx".
    if (ScenarioRunning()) return title + QString::fromLatin1(nv::texts::kScenarioTitleSuffix);
    const std::string path = nv::ContextPath();
    return path.empty() ? title : title + " - " + PathToText(path);
}

void CContextFileCommands::UpdateWindowTitle() {
    // The title must be set on the object's own thread, so calls from other threads are queued
    // there and the title changes later, not before this returns.
    if (!OnGuiThread(this)) {
        QMetaObject::invokeMethod(
            this, [this] { UpdateWindowTitle(); }, Qt::QueuedConnection);
        return;
    }
    if (QWidget* w = host_.MainWindow()) w->setWindowTitle(WindowTitle());
}

void CContextFileCommands::AddToRecentFileList(const std::string& path) {
    recent_.Add(path);
    if (profile_) recent_.Save(*profile_);
}

// Pairs with SetBusy(true) in OnFileNew, and every exit from OnFileNew passes through it.
void CContextFileCommands::EndBusy() {
    host_.SetBusy(false);
    host_.UpdateMainButtons();
}

bool CContextFileCommands::PromptSaveContext() {
    // Returns true to let the caller go on: when nothing is unsaved, when the session is ending,
    // or when the user answers No. Yes goes on only if the Save As really wrote a file. Cancel or
    // closing the box stops the caller.
    if (!nv::HasUnsavedChanges() || host_.SessionEnding()) return true;
    switch (Box(IDS_SAVE_CHANGES, nv::MessageIcon::Question, host_.MainWindow(),
                nv::MessageButtons::YesNoCancel)) {
        case nv::MessageAnswer::Yes:
            return OnFileSaveAs();
        case nv::MessageAnswer::No:
            return true;
        default:
            return false;
    }
}

void CContextFileCommands::OnFileNew(bool forAutomation) {
    host_.SetBusy(true);
    // An unattended New shows no boxes and no save prompt. It records refusals for the part chosen
    // by LoadForSender and resets only that part, where an interactive New restores the defaults
    // of the whole context.
    const bool unattended = forAutomation || ScenarioRunning();
    if (host_.AnyConnectionActive()) {
        if (unattended)
            SetPendingText(LoadForSender(), nv::texts::kNewRefusedConnections);
        else
            Box(IDS_STOP_BEFORE_NEW, nv::MessageIcon::Warning, host_.MainWindow());
        EndBusy();
        return;
    }
    const CNetvolleyAppData* app = TheAppData();
    const bool fromAssistant = app && app->m_bAssistantNewContext;
    // A New requested from the assistant also skips the save prompt.
    if (!unattended && !fromAssistant && !PromptSaveContext()) {
        EndBusy();
        return;
    }
    host_.CloseExportFiles();
    if (!host_.StopFileReceiving()) {
        if (unattended)
            SetPendingText(LoadForSender(), nv::texts::kNewRefusedDownload);
        else
            Box(IDS_DOWNLOAD_IN_PROGRESS, nv::MessageIcon::Error, nullptr);
        EndBusy();
        return;
    }
    if (unattended)
        ResetContextPart(LoadForSender());
    else
        SetContextDefaults();
    // The path is cleared and the context marked saved so the fresh context counts as unchanged,
    // and the title shows the bare program name.
    nv::SetContextPath("");
    host_.ReloadPagesAfterNew();
    nv::MarkContextSaved();
    UpdateWindowTitle();
    // The receiver was stopped above, so it is started again once the new context is in place.
    host_.RestartFileReceiver();
    EndBusy();
}

void CContextFileCommands::OnFileOpen() {
    if (host_.AnyConnectionActive()) {
        Box(IDS_STOP_BEFORE_OPEN, nv::MessageIcon::Warning, host_.MainWindow());
        return;
    }
    if (!PromptSaveContext()) return;
    if (!host_.StopFileReceiving()) {
        Box(IDS_DOWNLOAD_IN_PROGRESS, nv::MessageIcon::Error, nullptr);
        return;
    }
    const QString chosen = host_.AskOpenFileName(QString::fromStdString(g_ContextFilesFolder));
    // The receiver was stopped before the dialog opened, so a cancelled choice restarts it.
    if (chosen.isEmpty()) {
        host_.RestartFileReceiver();
        return;
    }
    LoadContextFile(TextToPath(chosen).c_str(), true, false, false);
}

void CContextFileCommands::OpenDocumentFile(const std::string& path) {
    if (host_.AnyConnectionActive()) {
        Box(IDS_STOP_BEFORE_OPEN, nv::MessageIcon::Warning, host_.MainWindow());
        return;
    }
    if (!PromptSaveContext()) return;
    LoadContextFile(path.c_str(), true, false, false);
}

bool CContextFileCommands::OnFileSave() {
    // Without a path this falls back to Save As. That does not loop, because Save As sets the path
    // before it calls back here.
    if (nv::ContextPath().empty()) {
        const bool saved = OnFileSaveAs();
        if (nv::ContextPath().empty()) UpdateWindowTitle();
        return saved;
    }
    std::string error;
    const std::string path = nv::ContextPath();
    // On failure, the reason goes to the trace and to an error box that names the file. saved_ is
    // left untouched, and Save As has already cleared it.
    if (!nv::SaveContext(path, &error)) {
        WriteTrace(TRACE_ERROR, "Context file %s not written: %s", path.c_str(), error.c_str());
        nv::MessageRequest r;
        r.title = QString::fromLatin1(nv::texts::kProgramTitle);
        r.text =
            nv::WithFileAndReason(nv::FromCp1252(LoadStringText(IDS_CANNOT_CREATE_CONTEXT)), path, error);
        r.icon = nv::MessageIcon::Error;
        nv::Messages().Show(r);
        UpdateWindowTitle();
        return false;
    }
    UpdateWindowTitle();
    // OnFileSaveAs reads this flag to learn whether the write succeeded, since it ignores
    // OnFileSave's return value.
    saved_ = true;
    return true;
}

bool CContextFileCommands::OnFileSaveAs() {
    // Cleared first so that a failed write leaves it false.
    saved_ = false;
    const QString chosen =
        host_.AskSaveFileName(PathToText(nv::ContextPath()), QString::fromStdString(g_ContextFilesFolder));
    if (chosen.isEmpty()) return false;
    const std::string path = TextToPath(chosen);
    const std::string previous = nv::ContextPath();
    // OnFileSave writes to the current path, so the chosen path must be set before the call.
    nv::SetContextPath(path);
    OnFileSave();
    if (saved_) {
        AddToRecentFileList(path);
    } else {
        // Nothing was written there: the context is still the one of the
        // file it came from, and the title keeps naming that file.
        nv::SetContextPath(previous);
        UpdateWindowTitle();
    }
    return saved_;
}

void CContextFileCommands::AddFileMenuItems(QMenu* fileMenu) {
    QAction* a = fileMenu->addAction("&New", this, [this] { OnFileNew(); });
    a->setObjectName("ID_FILE_NEW");
    a = fileMenu->addAction("&Open ...", this, [this] { OnFileOpen(); });
    a->setObjectName("ID_FILE_OPEN");
    a = fileMenu->addAction("&Save", this, [this] { OnFileSave(); });
    a->setObjectName("ID_FILE_SAVE");
    a = fileMenu->addAction("Save &As ...", this, [this] { OnFileSaveAs(); });
    a->setObjectName("ID_FILE_SAVE_AS");
    QMenu* recent = fileMenu->addMenu("Recent &Contexts ...");
    recent->setObjectName("ID_FILE_MRU");
    FillRecentMenu(recent);
    // The recent list is rebuilt each time the submenu opens, so entries added since the menu was
    // built appear.
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { FillRecentMenu(recent); });
}

void CContextFileCommands::FillRecentMenu(QMenu* menu) {
    menu->clear();
    // An empty list shows one disabled item, which takes the first recent-file id.
    if (recent_.entries().empty()) {
        QAction* a = menu->addAction("Empty ...");
        a->setObjectName(QString("ID_FILE_MRU_%1").arg(ID_FILE_MRU_FIRST));
        a->setEnabled(false);
        return;
    }
    int i = 0;
    for (const std::string& path : recent_.entries()) {
        // Entries are numbered from 1 with ids counting up from ID_FILE_MRU_FIRST. Each action
        // keeps its own copy of the path, so it opens that file even if the list changes later.
        QAction* a = menu->addAction(QString("&%1 %2").arg(i + 1).arg(PathToText(path)));
        a->setObjectName(QString("ID_FILE_MRU_%1").arg(ID_FILE_MRU_FIRST + i));
        connect(a, &QAction::triggered, this, [this, path] { OpenDocumentFile(path); });
        ++i;
    }
}
