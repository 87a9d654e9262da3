#pragma once
// Building blocks shared by the parameter pages: named controls placed in
// dialog units, the masked number fields, the sixteen connection boxes and
// the fixed-width text fields of the records.
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/dialog_units.h"

class CMyEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QWidget;

namespace nv::editor {

// A widget of type T with its identifier's name, placed in dialog units.
template <typename T, typename... Args>
T* Place(QWidget* parent, const nv::DialogUnits& du, const char* name, int x, int y, int cx, int cy, Args&&... args) {
    T* w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(du.Rect(x, y, cx, cy));
    return w;
}

// A digits-only field judged against min..max, at most chars characters,
// beeping and turning red when the value is refused.
CMyEdit* NumberField(QWidget* parent, const char* name, int min, int max, int chars);
// A hexadecimal field of two characters judged against 00..max, beeping and
// turning red when the value is refused; "00" when left empty.
CMyEdit* HexField(QWidget* parent, const char* name, int max);

// Shows a line's stored value in its number field whole, even one longer
// than may be typed, and judges it: a value the field refuses stays as it
// is, red, and OK grey, never cut to one the field would take and store.
void ShowStored(CMyEdit* field, int64_t value);

// The value of a number field: leading digits, 0 when empty.
int64_t FieldValue(const CMyEdit* field);

// The sixteen connection boxes "1" to "16" in rows of eight.
using ConnectionBoxes = std::array<QCheckBox*, 16>;
ConnectionBoxes MakeConnectionBoxes(QWidget* group, const nv::DialogUnits& du, int firstId, int x, int y);
bool AnyChecked(const ConnectionBoxes& boxes);
void CheckAll(const ConnectionBoxes& boxes, bool checked);
void LoadFlags(const ConnectionBoxes& boxes, const int32_t (&flags)[16]);
void SaveFlags(const ConnectionBoxes& boxes, int32_t (&flags)[16]);

// Texts of the records: read within the field, written with a terminator
// that may fall on the byte after the field (the record's pad byte). The
// caller has checked that the bytes fit.
QString FieldString(const char* field, std::size_t size);
void WriteText(char* field, const std::string& bytes);

// The group-box caption colour of the tool's dialogs.
void ColorText(QWidget* w, uint32_t colorref);

}  // namespace nv::editor
