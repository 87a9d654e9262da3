// How a screen reader names the fields and choices of a window: each field
// by the label before it as the eye reads it, never across another control;
// a name the window gave stays; a combo box by its name with its choice as
// value; a round button as a radio button, also where the window clears the
// others itself.
#include "platform/ui/field_names.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

std::string NameOf(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).toStdString();
}

template <class W>
W* At(QDialog& d, int x, int y, int w, int h, W* widget) {
    widget->setParent(&d);
    widget->setGeometry(x, y, w, h);
    return widget;
}

TEST(FieldNames, EachFieldIsReadByTheLabelBeforeIt) {
    QDialog d;
    d.resize(400, 240);
    At(d, 10, 10, 60, 20, new QLabel("&Port:"));
    auto* port = At(d, 80, 10, 60, 20, new QLineEdit);
    At(d, 10, 40, 200, 16, new QLabel("Packets number\n(0 to 99,999,999)"));
    auto* packets = At(d, 10, 58, 100, 20, new QLineEdit("100"));
    At(d, 10, 90, 60, 20, new QLabel("Volume"));
    auto* volume = At(d, 80, 90, 60, 20, new QLineEdit);
    auto* unit = At(d, 150, 90, 60, 20, new QComboBox);  // the volume field stands between
    unit->addItems({"MB", "GB"});
    At(d, 10, 120, 60, 20, new QLabel("Protocol:"));
    auto* protocol = At(d, 80, 120, 60, 20, new QComboBox);
    protocol->addItems({"TCP", "UDP"});
    At(d, 10, 150, 60, 20, new QLabel("Address:"));
    auto* given = At(d, 80, 150, 60, 20, new QLineEdit);
    given->setAccessibleName("Destination");
    auto* far = At(d, 10, 200, 60, 20, new QLineEdit);  // nothing before it
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));

    const struct {
        QWidget* field;
        const char* name;
    } cases[] = {
        {port, "Port:"},
        {packets, "Packets number (0 to 99,999,999)"},
        {volume, "Volume"},
        {unit, ""},
        {protocol, "Protocol:"},
        {given, "Destination"},
        {far, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NameOf(c.field), c.name) << c.field->metaObject()->className();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(protocol)->text(QAccessible::Value).toStdString(), "TCP");
}

TEST(FieldNames, ANameFollowsItsLabelWhenTheFieldTakesTheFocus) {
    QDialog d;
    auto* label = At(d, 10, 10, 120, 20, new QLabel("Packets number"));
    auto* field = At(d, 140, 10, 60, 20, new QLineEdit);
    auto* other = At(d, 140, 60, 60, 20, new QLineEdit);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    ASSERT_EQ(NameOf(field), "Packets number");
    other->setFocus();
    label->setText("Volume (in MB)");
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(NameOf(field), "Volume (in MB)");
}

TEST(FieldNames, RoundButtonsReadAsRadioButtons) {
    QDialog d;
    auto* exclusive = At(d, 10, 10, 120, 20, new QRadioButton("IPv4 only"));
    auto* byWindow = At(d, 10, 40, 120, 20, new QRadioButton("&Automatically selected"));
    byWindow->setAutoExclusive(false);  // the window clears the others itself
    byWindow->setChecked(true);
    d.show();
    for (QRadioButton* b : {exclusive, byWindow}) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(b);
        EXPECT_EQ(i->role(), QAccessible::RadioButton) << b->text().toStdString();
        EXPECT_EQ(i->state().checked, b->isChecked());
    }
    EXPECT_EQ(NameOf(byWindow), "Automatically selected");
}

}  // namespace
