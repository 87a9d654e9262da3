/*
 * Connects the main dialog's Help and Automation Tool commands. Every Help button and the Help
 * menu go to ShowHelpPage. The tool commands pass on the path and window handle kept in the
 * application data, which each handler reads when it runs.
 */
#include "generator/shell/help_commands.h"

#include <QMetaObject>
#include <QPointer>

#include "generator/controls/app_state.h"
#include "generator/resources/resource_ids.h"
#include "generator/settings/app_data.h"
#include "generator/shell/help/automation_tool.h"
#include "generator/shell/help/help_page.h"
#include "generator/shell/netvolley_dlg.h"

void InstallHelpCommands(CNetvolleyDlg& dlg, CNetvolleyAppData& app) {
    // Every page's and dialog's Help button.
    nv::controls::SetHelpPageShower([](const char* topic) { return ShowHelpPage(topic); });
    dlg.SetCommandHandler(ID_HELP, [] { ShowHelpPage("HELP-MENU"); });
    // The application data is captured by reference, so it must outlive the dialog's handlers.
    dlg.SetCommandHandler(ID_OPEN_AUTOMATION_TOOL, [&app] { OnOpenAutomationTool(app.m_szAutomationToolPath); });
    dlg.SetCommandHandler(ID_CLOSE_AUTOMATION_TOOL, [&app] { OnCloseAutomationTool(app.m_hAutomationWnd.load()); });
    dlg.SetCommandHandler(ID_BRING_AUTOMATION_TOOL_TO_TOP,
                          [&app] { OnBringAutomationToolToTop(app.m_hAutomationWnd.load()); });
    // Guards the queued call: if the dialog is destroyed before the event queue runs it, owner
    // becomes null and nothing is shown.
    QPointer<CNetvolleyDlg> owner(&dlg);
    dlg.SetCommandHandler(ID_AUTOMATION_TOOL_INFO, [owner] {
        QMetaObject::invokeMethod(
            owner.data(),
            [owner] {
                if (owner) ShowAutomationInfo(owner.data());
            },
            Qt::QueuedConnection);
    });
}
