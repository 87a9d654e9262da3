#pragma once
// The main dialog's way into file downloading.

// Menu command 32779 "File &Downloading": runs the File downloading dialog
// modally, without a parent, then clears g_pFileTransferDlg.
void OnFileDownloading();
