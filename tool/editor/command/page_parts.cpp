/*
 * Helpers that build and read the controls of the parameter pages. They create number and
 * hexadecimal fields by setting CMyEdit's filter flags, build the grid of sixteen connection check
 * boxes and move its state to and from the record's 0/1 flag array, and copy fixed-width
 * Windows-1252 text fields to and from QString. Each function stands alone and shares no state;
 * the widgets it creates are owned by the parent passed in.
 */
#include "tool/editor/command/page_parts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <cstring>

#include "generator/controls/control_id.h"
#include "generator/controls/my_edit.h"
#include "platform/ui/colorref.h"
#include "platform/ui/qtext.h"

namespace nv::editor {

// Only the lower bound goes into m_fMin, as a float, and the upper bound into m_nIntMax. For
// example, 1, 999, 3 gives a field of at most three digits judged against 1 and 999.
CMyEdit* NumberField(QWidget* parent, const char* name, int min, int max, int chars) {
    auto* f = new CMyEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->m_bFilterOn = 1;
    f->m_bKeyFilter = 1;
    f->m_bIntegerField = 1;
    f->m_fMin = static_cast<float>(min);
    f->m_nIntMax = max;
    f->m_bBeepAndRed = 1;
    f->setMaxLength(chars);
    return f;
}

CMyEdit* HexField(QWidget* parent, const char* name, int max) {
    auto* f = new CMyEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->m_bFilterOn = 1;
    f->m_bKeyFilter = 1;
    f->m_bHexField = 1;
    f->m_fMin = 0;
    f->m_nIntMax = max;
    f->m_bBeepAndRed = 1;
    f->setMaxLength(2);
    return f;
}

// The field's enabled state is passed back unchanged, so the call reapplies the field's own
// handling to the value just shown without enabling or disabling it.
void ShowStored(CMyEdit* field, int64_t value) {
    field->ShowValue(value);
    field->EnableWindow(field->isEnabled());
}

int64_t FieldValue(const CMyEdit* field) { return CMyEdit::ParseValue(field->text()); }

// Box i goes to column i % 8 and row i / 8 in cells 23 by 16 dialog units from (x, y), so box "10"
// (i = 9) sits at x + 23, y + 16. Control ids run from firstId to firstId + 15 in box order, and
// the array index equals the flag index used by LoadFlags and SaveFlags.
ConnectionBoxes MakeConnectionBoxes(QWidget* group, const nv::DialogUnits& du, int firstId, int x, int y) {
    ConnectionBoxes boxes{};
    for (int i = 0; i < 16; ++i) {
        auto* box = new QCheckBox(QString::number(i + 1), group);
        box->setObjectName(QStringLiteral("IDC_CNX_CHECK%1").arg(i + 1));
        nv::SetCtrlId(box, firstId + i);
        box->setGeometry(du.Rect(x + (i % 8) * 23, y + (i / 8) * 16, 23, 10));
        boxes[static_cast<std::size_t>(i)] = box;
    }
    return boxes;
}

bool AnyChecked(const ConnectionBoxes& boxes) {
    for (QCheckBox* b : boxes)
        if (b->isChecked()) return true;
    return false;
}

void CheckAll(const ConnectionBoxes& boxes, bool checked) {
    for (QCheckBox* b : boxes) b->setChecked(checked);
}

// Only a flag equal to 1 ticks its box. Any other value leaves the box as it was, so the boxes
// should start unticked.
void LoadFlags(const ConnectionBoxes& boxes, const int32_t (&flags)[16]) {
    for (std::size_t i = 0; i < 16; ++i)
        if (flags[i] == 1) boxes[i]->setChecked(true);
}

// Every flag is rewritten as 1 or 0, so the record keeps no value the boxes did not show.
void SaveFlags(const ConnectionBoxes& boxes, int32_t (&flags)[16]) {
    for (std::size_t i = 0; i < 16; ++i) flags[i] = boxes[i]->isChecked() ? 1 : 0;
}

// The text ends at the first zero byte within size bytes, or at size when there is none, so a
// field filled to the brim reads whole without running past it.
QString FieldString(const char* field, std::size_t size) {
    const void* end = std::memchr(field, '\0', size);
    const std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size;
    return nv::FromCp1252(std::string(field, n));
}

// This writes bytes.size() + 1 bytes, so the length must already have been checked against the
// field plus the byte after it.
void WriteText(char* field, const std::string& bytes) {
    std::memcpy(field, bytes.data(), bytes.size());
    field[bytes.size()] = '\0';
}

void ColorText(QWidget* w, uint32_t colorref) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, nv::ToQColor(colorref));
    w->setPalette(p);
}

}  // namespace nv::editor
