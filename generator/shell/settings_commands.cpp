/*
 * Registers the main dialog's handlers for the stack-parameters and auto-complete commands, each
 * opening its dialog without blocking and parented to the main dialog, after installing the column
 * chooser.
 */
#include "generator/shell/settings_commands.h"

#include <QPointer>

#include "generator/controls/choose_columns.h"
#include "generator/download/file_transfer_dlg.h"
#include "generator/resources/resource_ids.h"
#include "generator/shell/dialogs/config_autocomplete.h"
#include "generator/shell/dialogs/config_tcpip.h"
#include "generator/shell/netvolley_dlg.h"

void InstallSettingsCommands(CNetvolleyDlg& dlg) {
    InstallColumnChooser();
    // A guarded pointer: a command that arrives after the main dialog is destroyed finds it null
    // and opens nothing.
    QPointer<CNetvolleyDlg> owner(&dlg);
    dlg.SetCommandHandler(ID_STACK_PARAMETERS, [owner] {
        if (!owner) return;
        auto* d = new CConfigTcpip(owner.data());
        // The dialog frees itself when closed, since no one keeps the pointer.
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->open();
    });
    dlg.SetCommandHandler(ID_AUTOCOMPLETE, [owner] {
        if (!owner) return;
        AutoCompleteTargets targets;
        owner->Links().FillAutoCompleteTargets(targets);
        targets.hostHistory = &g_FtHostHistory;
        auto* d = new CConfigAutoComplete(targets, owner.data());
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->open();
    });
}
