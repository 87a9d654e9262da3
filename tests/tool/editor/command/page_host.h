#pragma once
// A real Edit Command dialog over a real command list, showing the page of a
// position for a new line or filled from a modified line.
#include <QComboBox>
#include <memory>

#include "tool/editor/command/edit_command.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/scenario/scenario_command.h"

namespace edtest {

struct PageHost {
    CMyListBox list;
    std::unique_ptr<CEditCommand> dlg;

    // A new line of the part at the position, or (modified set) the page of
    // that line filled from it: from the list's copy, or (inPlace) from the
    // record itself.
    PageHost(uint8_t part, int position, const ScenarioCommand* modified = nullptr, bool inPlace = false) {
        if (modified) list.InsertLine(0, std::make_unique<ScenarioCommand>(*modified));
        list.InsertLine(list.GetCount(),
                        std::make_unique<ScenarioCommand>(nv::MakePlaceholderLine(part, kPlaceholderTextEmpty)));
        dlg = std::make_unique<CEditCommand>();
        dlg->IsSenderPart = part;
        dlg->CommandList = &list;
        dlg->CommandRecord = inPlace && modified ? const_cast<ScenarioCommand*>(modified) : list.Record(0);
        dlg->Mode = modified ? CEditCommand::EDIT_MODIFY : CEditCommand::EDIT_INSERT_BEFORE;
        dlg->OnInitDialog();
        if (!modified) dlg->Commands()->setCurrentIndex(position);
        dlg->show();
    }
    template <typename Page>
    Page* page() {
        return dynamic_cast<Page*>(dlg->ParameterZone());
    }
    // OK: the stored record, or null when the dialog stayed open.
    const ScenarioCommand* Ok() {
        const int before = list.GetCount();
        dlg->OnOK();
        if (dlg->result() != QDialog::Accepted) return nullptr;
        return list.Record(list.GetCount() > before ? dlg->Line : 0);
    }
};

}  // namespace edtest
