/*
 * Implements the themed drawing binding on Qt's style. A theme handle is a heap ThemeData holding
 * a guarded pointer to the window and the class name given when it was opened, so each successful
 * OpenThemeData is paired with a CloseThemeData that deletes it. While m_bThemed is false every
 * call fails or returns its fallback.
 */
#include "generator/controls/theme_binding.h"

#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <string>

struct ThemeData {
    // QPointer becomes null when the window is destroyed, and both DrawThemeBackground and
    // GetThemeSysColor check for that before using it.
    QPointer<QWidget> window;
    std::wstring classList;
};

CThemeBinding g_ThemeBinding;

namespace {
constexpr int kBstPushed = 4;
constexpr int kBstChecked = 1;
}  // namespace

bool CThemeBinding::IsAppThemed() const { return m_bThemed; }

bool CThemeBinding::IsThemeActive() const { return m_bThemed; }

void CThemeBinding::SetAppThemed(bool themed) { m_bThemed = themed; }

HTHEME CThemeBinding::OpenThemeData(QWidget* window, const wchar_t* classList) const {
    if (!m_bThemed || !window || !classList) return nullptr;
    return new ThemeData{window, classList};
}

HRESULT CThemeBinding::CloseThemeData(HTHEME theme) const {
    if (!m_bThemed || !theme) return E_FAIL;
    delete theme;
    return S_OK;
}

HRESULT CThemeBinding::DrawThemeBackground(HTHEME theme, QPainter* painter, int partId, int stateId, const QRect& rect,
                                           const QRect* clip) const {
    if (!m_bThemed || !theme || !painter || !theme->window) return E_FAIL;
    QWidget* w = theme->window;
    // save and restore keep the clip set below from staying on the caller's painter.
    painter->save();
    if (clip) painter->setClipRect(*clip, Qt::IntersectClip);
    HRESULT result = E_FAIL;
    // Only part 1 of BUTTON and the DIALOG class are drawn; any other class or part returns E_FAIL
    // after the painter is restored.
    if (theme->classList == L"BUTTON" && partId == 1) {
        QStyleOptionButton opt;
        opt.initFrom(w);
        opt.rect = rect;
        opt.state |= (stateId & kBstPushed) ? QStyle::State_Sunken : QStyle::State_Raised;
        if (stateId & kBstChecked) opt.state |= QStyle::State_On;
        w->style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, painter, w);
        result = S_OK;
    } else if (theme->classList == L"DIALOG") {
        painter->fillRect(rect, w->palette().color(QPalette::Window));
        result = S_OK;
    }
    painter->restore();
    return result;
}

std::uint32_t CThemeBinding::GetThemeSysColor(HTHEME theme, int) const {
    if (!m_bThemed || !theme || !theme->window) return 0x00FFFFFF;
    const QColor c = theme->window->palette().color(QPalette::Window);
    // Packs the colour with red in the low byte: (10, 20, 30) gives 0x001E140A.
    return static_cast<std::uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}
