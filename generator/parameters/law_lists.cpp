/*
 * Fills and selects the combo lists of laws from a law table. Signal blockers keep both filling
 * and selecting away from the dialogs' change handlers. A list ends at the first unnamed entry.
 */
#include "generator/parameters/law_lists.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "generator/config/context_record.h"
#include "generator/format/law_description.h"
#include "platform/ui/qtext.h"

namespace nv::params {

int NamedLawCount(const LawEntry* table) {
    int n = 0;
    while (n < nv::kLawCount && table[n].Name[0] != '\0') ++n;
    return n;
}

int FillLawCombo(QComboBox* combo, LawEntry* table, int use) {
    const QSignalBlocker block(combo);
    combo->clear();
    const int n = NamedLawCount(table);
    for (int i = 0; i < n; ++i) {
        nv::RefreshLawDescription(table[i], use);
        combo->addItem(nv::FromCp1252Field(table[i].Name, sizeof table[i].Name));
    }
    combo->setCurrentIndex(-1);
    return n;
}

int SelectLaw(QComboBox* combo, int index) {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    if (combo->currentIndex() < 0 && combo->isEditable()) combo->setEditText(QString());
    return combo->currentIndex();
}

}  // namespace nv::params
