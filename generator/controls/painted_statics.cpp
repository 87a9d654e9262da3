#include "generator/controls/painted_statics.h"

#include <QFile>
#include <QPainter>
#include <QPolygon>
#include <QSvgRenderer>

#include "generator/controls/app_state.h"
#include "generator/controls/syscolor.h"
#include "platform/ui/colorref.h"

static void InitControlsPictures() { Q_INIT_RESOURCE(controls_pictures); }

CArrow::CArrow(QWidget* parent) : QLabel(parent) {}

void CArrow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor c = m_bWhite ? QColor(Qt::white) : QColor(Qt::black);
    p.setPen(QPen(c, 1));
    p.setBrush(c);
    const QPolygon triangle({QPoint(1, 8), QPoint(7, 8), QPoint(4, 11), QPoint(1, 8)});
    p.drawPolygon(triangle);
}

CMetafile::CMetafile(QWidget* parent) : QLabel(parent) {}

void CMetafile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const nv::COLORREF color = nv::controls::UnitaryMode() ? nv::GetSysColor(nv::SysColor::GrayText) : 0;
    // Round joins: a mitred tip would reach past its point.
    p.setPen(QPen(nv::ToQColor(color), 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    // The two-pixel stroke stays inside the rectangle, its tip a pixel clear
    // of the right edge, so that it is drawn whole where the control ends at
    // its page's edge.
    const int w = m_rcWindow.width();
    const int h = m_rcWindow.height();
    const int tip = w - 3, bottom = h - 2;
    const QPoint points[] = {{1, 1},           {w / 2, 10}, {w / 2, h / 2 - 10}, {tip, h / 2},
                             {w / 2, h / 2 + 10}, {w / 2, bottom - 10}, {1, bottom}};
    p.drawPolyline(points, 7);
}

CEnhMetaFileCtrl::CEnhMetaFileCtrl(QWidget* parent) : QLabel(parent) {}

CEnhMetaFileCtrl::~CEnhMetaFileCtrl() = default;

QRect CEnhMetaFileCtrl::PictureRect() const {
    if (!m_hEmf) return QRect();
    // The picture keeps its proportions, as large as the control allows, in
    // its middle.
    const QSize size = m_hEmf->defaultSize().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

bool CEnhMetaFileCtrl::LoadEmfResource(unsigned resourceId, const void*) {
    InitControlsPictures();
    const QString path = QStringLiteral(":/emf/%1.svg").arg(resourceId & 0xFFFF);
    if (!QFile::exists(path)) return false;
    auto picture = std::make_unique<QSvgRenderer>(path);
    if (!picture->isValid()) return false;
    m_hEmf = std::move(picture);
    update();
    return true;
}

void CEnhMetaFileCtrl::paintEvent(QPaintEvent* e) {
    if (!m_hEmf) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    m_hEmf->render(&p, QRectF(PictureRect()));
}
