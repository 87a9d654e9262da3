#include <QFile>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include "generator/controls/control_id.h"
#include "generator/parameters/dialog_units.h"
#include "generator/parameters/law_editor.h"
#include "generator/parameters/law_panes.h"
#include "generator/resources/resource_ids.h"
#include "platform/ui/field_names.h"

namespace {

// By law kind: Uniform, Exponential, Pareto, Gauss. The four pictures have
// one size and stand at one place, so that the box does not move from law
// to law.
constexpr int kFormulas[4] = {IDB_UNIFORM_FORMULA, IDB_EXPONENTIAL_FORMULA, IDB_PARETO_FORMULA, IDB_GAUSS_FORMULA};
constexpr int kFormulaTop = 4;

QString PicturePath(int picture) { return QStringLiteral(":/laws/%1.svg").arg(picture); }

// The lines of text a picture shows, in order: what a screen reader reads
// of it (the formula's title first).
QStringList PictureLines(const QString& resource) {
    QFile file(resource);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly)) return lines;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            if (const QString line = xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
                !line.isEmpty())
                lines << line;
    return lines;
}

}  // namespace

CSL2Theory::CSL2Theory(CSaisieLoiSecondEd* editor) : QWidget(editor), m_pEditor(editor) {
    setObjectName(QStringLiteral("IDD_LAW_THEORY"));
    nv::SetCtrlId(this, IDD_LAW_THEORY);
    hide();
    resize(nv::params::DluRect(0, 0, 310, 227).size());
    formula_ = new CPictureStatic(this);
    formula_->SetPicture(PicturePath(IDB_GAUSS_FORMULA));
    formula_->setObjectName(QStringLiteral("IDC_LAWT_FORMULA"));
    nv::SetCtrlId(formula_, IDC_LAWT_FORMULA);
    formula_->setGeometry(nv::params::DluRect(59, 3, 190, 201));
    OnInitDialog();
}

void CSL2Theory::OnInitDialog() {
    move(g_LawPaneOrigin);
}

void CSL2Theory::ShowFormula() {
    const int kind = m_pEditor->LawKindSelection();
    if (kind < 0 || kind > 3) return;
    picture_ = kFormulas[kind];
    formula_->SetPicture(PicturePath(picture_));
    // The control takes the picture's size, as a bitmap static does, in the
    // middle of the pane's width.
    const QSize size = formula_->PictureSize();
    formula_->setGeometry(QRect(QPoint((width() - size.width()) / 2, kFormulaTop), size));
}

// ---- CPictureStatic ----

CPictureStatic::CPictureStatic(QWidget* parent) : QWidget(parent), renderer_(new QSvgRenderer(this)) {}

void CPictureStatic::SetPicture(const QString& resource) {
    renderer_->load(resource);
    QStringList lines = PictureLines(resource);
    const QString title = lines.isEmpty() ? QString() : lines.takeFirst();
    nv::ReadAsPicture(this, title, lines.join(QStringLiteral("; ")));
    update();
}

QSize CPictureStatic::PictureSize() const { return renderer_->defaultSize(); }

void CPictureStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    renderer_->render(&p, QRectF(QPointF(0, 0), QSizeF(PictureSize())));
}
