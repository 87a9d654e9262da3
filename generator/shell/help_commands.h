#pragma once
// The Help and Automation Tool menu commands of the main dialog.
class CNetvolleyDlg;
class CNetvolleyAppData;

// Help (the guide at "HELP-MENU", and every Help button of the pages and
// dialogs), and the tool's open, close, bring-to-top
// and what-for commands; the information window is shown from the dialog's
// event queue, as a posted message would.
void InstallHelpCommands(CNetvolleyDlg& dlg, CNetvolleyAppData& app);
