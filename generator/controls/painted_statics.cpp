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
    p.setPen(QPen(nv::ToQColor(color), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    const int w = m_rcWindow.width();
    const int h = m_rcWindow.height();
    const QPoint points[] = {{0, 0},           {w / 2, 10}, {w / 2, h / 2 - 10}, {w, h / 2},
                             {w / 2, h / 2 + 10}, {w / 2, h - 10}, {0, h}};
    p.drawPolyline(points, 7);
}

CEnhMetaFileCtrl::CEnhMetaFileCtrl(QWidget* parent) : QLabel(parent) {}

CEnhMetaFileCtrl::~CEnhMetaFileCtrl() = default;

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
    m_hEmf->render(&p, QRectF(rect()));
}
