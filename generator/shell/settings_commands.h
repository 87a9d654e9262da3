#pragma once
// The Configuration menu's dialogs that the main dialog opens through its
// command hooks: the stack parameters and the auto-complete settings; and
// the column chooser of the statistics lists.
class CNetvolleyDlg;

void InstallSettingsCommands(CNetvolleyDlg& dlg);
