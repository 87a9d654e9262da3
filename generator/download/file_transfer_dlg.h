#pragma once
// CFileTransfer: the File downloading dialog. The user names a file on a
// remote instance, the remote's address or host name, a local destination
// and the file-downloading port, and presses Start: FileTransferThread then
// fetches the file. The same dialog sets the port of the local listener,
// which is stopped while the dialog is open and started again when it ends.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "generator/download/file_transfer_thread.h"

namespace nv {
class DialogUnits;
}
class CACEdit;
class CMyEdit;
class CSxGroupBox;
class CxSkinButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CFileTransfer : public QDialog, public nv::ft::TransferView {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 138;
    explicit CFileTransfer(QWidget* parent = nullptr);
    ~CFileTransfer() override;

    virtual bool SaveParameters();
    virtual void UpdateControls();
    virtual void EnableInputs(bool enable);
    virtual void LoadParameters();
    virtual void ShowHelp();

    void ResolveHost(bool force);
    void OnStart();
    void OnStop();
    void OnBrowse();
    void OnPortChange();
    void OnTransferEnded();
    void OnTransferDone();
    void OnOK();
    void OnCancel();

    // The file chooser of Browse (a save dialog; tests replace it): the
    // chosen path, nothing on Cancel.
    using Chooser = std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                                         const QString& startPath)>;
    static void SetChooser(Chooser chooser);
    // Shows a topic of the user guide (set by the application).
    static void SetHelpHandler(std::function<void(const char* topic)> handler);

    uint8_t m_bHostInvalid = 1;
    QStringList m_HostList;  // the host edit's list (at most 30 names)
    // The last host text that resolved and its family: judged again (Start,
    // Enter) it is not looked up again; the transfer looks it up itself.
    QString m_FoundHost;
    bool m_FoundIpv6 = false;

    // TransferView: calls from the thread.
    void SetWaitCursor(bool on) override;
    void SetStopActive(bool active) override;
    void StartProgress() override;
    void SetProgress(int percent) override;
    void TransferEnded(bool success) override;

protected:
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void BuildRemoteGroup(const nv::DialogUnits& du);
    void BuildPortGroupAndButtons(const nv::DialogUnits& du);
    bool OnInitDialog();
    bool StopLocalListener();
    void PaintStop(bool active);
    void Close(int result);
    void JoinThread();
    static bool PortValid(const QString& text);

    CSxGroupBox* remoteGroup_ = nullptr;
    CSxGroupBox* portGroup_ = nullptr;
    QLabel* intro_ = nullptr;
    QLineEdit* remoteFile_ = nullptr;
    CACEdit* host_ = nullptr;
    QLineEdit* localFile_ = nullptr;
    CMyEdit* port_ = nullptr;
    CxSkinButton* stop_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
    QProgressBar* progress_ = nullptr;
    std::thread thread_;
    bool waitCursor_ = false;
};

// The dialog whose Start launched the download; cleared when the menu
// command's dialog has ended.
extern QPointer<CFileTransfer> g_pFileTransferDlg;
// The program's host history of the dialog (emptied by "Clear History" of
// the auto-completion settings).
extern QStringList g_FtHostHistory;
