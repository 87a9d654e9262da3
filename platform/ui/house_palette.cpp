/*
 * Builds the fixed house palette from two tables of ARGB values, one entry per colour role. The
 * active table serves both the active and inactive groups, so a window looks the same whether or
 * not it has the focus.
 */
#include "platform/ui/house_palette.h"

#include <QColor>
#include <array>

namespace nv {

namespace {

// Each colour role, in QPalette::ColorRole order (WindowText .. PlaceholderText),
// as 0xAARRGGBB.
using Roles = std::array<QRgb, QPalette::NColorRoles>;

constexpr Roles kActive = {
    0xff000000, 0xffefefef, 0xffffffff, 0xffcacaca, 0xff9f9f9f, 0xffb8b8b8, 0xff000000,
    0xffffffff, 0xff000000, 0xffffffff, 0xffefefef, 0xff767676, 0xff308cc6, 0xffffffff,
    0xff0000ff, 0xffff00ff, 0xfff7f7f7, 0xff000000, 0xffffffdc, 0xff000000, 0x80000000,
};
constexpr Roles kDisabled = {
    0xffbebebe, 0xffefefef, 0xffffffff, 0xffcacaca, 0xffbebebe, 0xffb8b8b8, 0xffbebebe,
    0xffffffff, 0xffbebebe, 0xffefefef, 0xffefefef, 0xffb1b1b1, 0xff919191, 0xffffffff,
    0xff0000ff, 0xffff00ff, 0xfff7f7f7, 0xff000000, 0xffffffdc, 0xff000000, 0x80000000,
};

}  // namespace

QPalette HousePalette() {
    QPalette p;
    // Both tables are indexed by the role's number, so their entries must stay in ColorRole order.
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
        const auto role = static_cast<QPalette::ColorRole>(r);
        p.setColor(QPalette::Active, role, QColor::fromRgba(kActive[r]));
        p.setColor(QPalette::Inactive, role, QColor::fromRgba(kActive[r]));
        p.setColor(QPalette::Disabled, role, QColor::fromRgba(kDisabled[r]));
    }
    return p;
}

}  // namespace nv
