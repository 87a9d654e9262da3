#include "generator/download/file_downloading.h"

#include "generator/download/file_transfer_dlg.h"

void OnFileDownloading() {
    {
        CFileTransfer dlg(nullptr);
        dlg.exec();
    }
    g_pFileTransferDlg = nullptr;
}
