/*
 * Makes a QLabel readable as a figure field. MakeFigureField marks the label with a property and,
 * on first use, installs an accessibility factory. The factory gives marked labels a read-only
 * static-text interface whose value is the trimmed label text. ShowFigure sets the text and, for
 * marked labels while someone is listening, announces the change through Announce.
 */
#include "generator/controls/fields/figure_field.h"

#include "generator/controls/fields/announce.h"
#include "platform/ui/shown_text_reading.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLabel>

namespace nv {

namespace {

constexpr const char* kFigureProperty = "nvFigureField";

class FigureReading : public QAccessibleWidget, public ShownTextReading {
public:
    explicit FigureReading(QLabel* field) : QAccessibleWidget(field, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Figure();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

protected:
    QString Shown() const override { return Figure(); }

private:
    QString Figure() const { return static_cast<const QLabel*>(widget())->text().trimmed(); }
};

QAccessibleInterface* FigureFactory(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    // Returning null for unmarked labels leaves them to Qt's other factories.
    if (label && label->property(kFigureProperty).toBool()) return new FigureReading(label);
    return nullptr;
}

}  // namespace

void MakeFigureField(QLabel* field, const QString& caption) {
    // The static initialiser runs once, so the factory is installed a single time however many
    // fields are made.
    static const bool installed = [] {
        QAccessible::installFactory(FigureFactory);
        return true;
    }();
    (void)installed;
    field->setProperty(kFigureProperty, true);
    field->setAccessibleName(caption);
}

void ShowFigure(QLabel* field, const QString& figure) {
    const QString before = field->text();
    // The same text means no change and no announcement.
    if (before == figure) return;
    field->setText(figure);
    if (!field->property(kFigureProperty).toBool() || !AnnouncementsHeard()) return;
    QAccessibleValueChangeEvent changed(field, figure.trimmed());
    Announce(changed);
    // The text update follows the value change because Announce drops the value change for an
    // object that has no value interface.
    QAccessibleTextUpdateEvent updated(field, 0, before.trimmed(), figure.trimmed());
    Announce(updated);
}

}  // namespace nv
