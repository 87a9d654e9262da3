#pragma once
// The main dialog's way into file downloading.

// Menu command 32779 "File &Downloading": opens the File downloading dialog,
// modal and without a parent; when it ends, g_pFileTransferDlg is cleared and
// the dialog goes.
void OnFileDownloading();
