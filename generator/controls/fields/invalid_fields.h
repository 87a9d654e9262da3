#pragma once
// The refused fields of each dialog: while a dialog's count is above 0 its OK
// button stays grey. One entry per dialog, made by its first refused field
// and forgotten when the count returns to 0 or the dialog goes away. GUI
// thread only.
#include <QMetaObject>
#include <map>

class QObject;

namespace nv::controls {

class InvalidFieldTable {
public:
    InvalidFieldTable() = default;
    ~InvalidFieldTable() { FreeAll(); }
    InvalidFieldTable(const InvalidFieldTable&) = delete;
    InvalidFieldTable& operator=(const InvalidFieldTable&) = delete;

    // One refused field more for the dialog.
    void Mark(QObject* dialog);
    // One refused field less; the entry goes at 0. A dialog without an entry
    // changes nothing.
    void Clear(const QObject* dialog);
    int Count(const QObject* dialog) const;
    bool AnyInvalid(const QObject* dialog) const { return Count(dialog) > 0; }
    std::size_t Entries() const { return entries_.size(); }
    void FreeAll();

private:
    struct Entry {
        int count = 0;
        QMetaObject::Connection gone;
    };
    std::map<const QObject*, Entry> entries_;
};

}  // namespace nv::controls

extern nv::controls::InvalidFieldTable g_InvalidFields;
