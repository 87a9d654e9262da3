/*
 * Stores a widget's numeric identifier as a dynamic property on the widget; reading returns 0 for
 * a null widget or for one never given a number.
 */
#include "generator/controls/control_id.h"

#include <QVariant>

namespace nv {
namespace {
constexpr const char* kCtrlIdProperty = "nvCtrlId";
}

void SetCtrlId(QWidget* widget, int id) {
    if (widget) widget->setProperty(kCtrlIdProperty, id);
}

void AttachCtrlIds(QWidget* root, std::initializer_list<std::pair<const char*, int>> ids) {
    for (const auto& [name, id] : ids) SetCtrlId(root->findChild<QWidget*>(QString::fromLatin1(name)), id);
}

int CtrlId(const QWidget* widget) {
    if (!widget) return 0;
    const QVariant v = widget->property(kCtrlIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

}  // namespace nv
