#pragma once
// Themed drawing through one global binding. Every method either reaches the
// style that draws themed controls or, when themed drawing is off, runs a
// fallback that does nothing and reports so. Callers choose between themed
// and classic drawing with IsAppThemed at every painting.
#include <QRect>
#include <cstdint>

class QPainter;
class QWidget;

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

struct ThemeData;
using HTHEME = ThemeData*;

class CThemeBinding {
public:
    CThemeBinding() = default;
    ~CThemeBinding() = default;
    CThemeBinding(const CThemeBinding&) = delete;
    CThemeBinding& operator=(const CThemeBinding&) = delete;

    bool IsAppThemed() const;
    bool IsThemeActive() const;
    // classList: "BUTTON" for push buttons, "DIALOG" for page backgrounds.
    HTHEME OpenThemeData(QWidget* window, const wchar_t* classList) const;
    HRESULT CloseThemeData(HTHEME theme) const;
    // Part 1 of "BUTTON" is the push button; state is the button's BM_GETSTATE value.
    HRESULT DrawThemeBackground(HTHEME theme, QPainter* painter, int partId, int stateId, const QRect& rect,
                                const QRect* clip) const;
    // Fallback white (0x00FFFFFF).
    std::uint32_t GetThemeSysColor(HTHEME theme, int colorId) const;

    // The desktop's themed switch; off by default, so the controls draw
    // their classic look.
    void SetAppThemed(bool themed);

private:
    bool m_bThemed = false;
};

extern CThemeBinding g_ThemeBinding;
