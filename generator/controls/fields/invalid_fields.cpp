/*
 * Keeps one count of refused fields per dialog, keyed by the dialog's address. Mark raises it,
 * making the entry and a connection to the dialog's destroyed signal on first use. Clear lowers it
 * and, at 0, drops the entry and its connection. FreeAll drops every entry.
 */
#include "generator/controls/fields/invalid_fields.h"

#include <QObject>

nv::controls::InvalidFieldTable g_InvalidFields;

namespace nv::controls {

void InvalidFieldTable::Mark(QObject* dialog) {
    if (!dialog) return;
    auto it = entries_.find(dialog);
    if (it == entries_.end()) {
        Entry e;
        const QObject* key = dialog;
        // The lambda looks the key up again rather than keeping the entry, as Clear may have
        // erased it by then.
        e.gone = QObject::connect(dialog, &QObject::destroyed, [this, key] {
            auto gone = entries_.find(key);
            if (gone != entries_.end()) entries_.erase(gone);
        });
        it = entries_.emplace(dialog, std::move(e)).first;
    }
    ++it->second.count;
}

void InvalidFieldTable::Clear(const QObject* dialog) {
    auto it = entries_.find(dialog);
    if (it == entries_.end()) return;
    if (--it->second.count <= 0) {
        QObject::disconnect(it->second.gone);
        entries_.erase(it);
    }
}

int InvalidFieldTable::Count(const QObject* dialog) const {
    auto it = entries_.find(dialog);
    return it == entries_.end() ? 0 : it->second.count;
}

void InvalidFieldTable::FreeAll() {
    // The destructor calls this, so no dialog destroyed later reaches the lambda.
    for (auto& [key, e] : entries_) QObject::disconnect(e.gone);
    entries_.clear();
}

}  // namespace nv::controls
