#include "generator/download/file_downloading.h"

#include "generator/download/file_transfer_dlg.h"

void OnFileDownloading() {
    // Modal to the whole program, without a nested event loop.
    auto* dlg = new CFileTransfer(nullptr);
    dlg->setWindowModality(Qt::ApplicationModal);
    QObject::connect(dlg, &QDialog::finished, dlg, [dlg] {
        g_pFileTransferDlg = nullptr;
        dlg->deleteLater();
    });
    dlg->show();
}
