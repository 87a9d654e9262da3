#pragma once
// The law lists of the traffic parameter dialogs: the named entries of a
// live table, in table order from entry 0 (the law editor keeps them
// together), so a list position is a table index.
class QComboBox;
struct LawEntry;

namespace nv::params {

// How many leading entries of the table are named.
int NamedLawCount(const LawEntry* table);
// Refreshes the description of every named entry (use: LAW_TABLE_*) and
// lists their names as plain items; returns their count.
int FillLawCombo(QComboBox* combo, LawEntry* table, int use);
// Selects index, or nothing when it names no listed law; returns the
// selection (-1 none). Sends no change signal.
int SelectLaw(QComboBox* combo, int index);

}  // namespace nv::params
