// The layout check on a small dialog at 100, 150 and 200 %: clean, it finds
// nothing; each planted fault is found, named and measured in the window's
// own pixels, whatever the scale.
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QTreeWidget>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionGroupBox>
#include <gtest/gtest.h>
#include <functional>

#include "generator/controls/list_reading.h"
#include "platform/ui/screen_fit.h"
#include "tests/layout/three_scales.h"
#include "tests/support/layout_check.h"

namespace {

// The free pixels a cell text keeps from a column line.
constexpr int kCellLineGap = 2;

struct Dialog {
    QDialog window;
    QLabel* label;
    QGroupBox* group;
    QPushButton* button;
    QLineEdit* field;

    explicit Dialog(const nvtest::Scale& scale) {
        window.resize(400, 200);
        label = new QLabel(QStringLiteral("Destination address:"), &window);
        label->setObjectName(QStringLiteral("IDC_LABEL"));
        label->setGeometry(10, 10, label->sizeHint().width(), label->sizeHint().height());
        group = new QGroupBox(QStringLiteral("Options"), &window);
        group->setObjectName(QStringLiteral("IDC_GROUP"));
        group->setGeometry(10, 40, 250, 120);
        button = new QPushButton(QStringLiteral("Apply"), &window);
        button->setObjectName(QStringLiteral("IDC_APPLY"));
        button->setGeometry(30, 80, 80, 26);
        field = new QLineEdit(QStringLiteral("1460"), &window);
        field->setObjectName(QStringLiteral("IDC_FIELD"));
        field->setGeometry(300, 80, 80, 22);
        field->setEnabled(false);
        nvtest::ShowOn(window, scale);
    }

    std::vector<nvtest::LayoutFinding> Check() { return nvtest::CheckLayout(window); }
};

// A list that paints its columns itself, slot by slot, with a line after
// each slot that is not the last; an empty slot carries no cells and no
// heading. It tells a screen reader its cells as the statistics lists do.
class PaintedList : public QWidget, public nv::ReadableList {
public:
    static constexpr int kSlot = 40, kBand = 4, kRows = 16;
    std::vector<QString> slotTitles;  // empty: no column in that slot
    std::vector<int> lines;           // slots after which a line is drawn
    int band = kBand, rows = kRows;
    QString cellText;      // drawn right-aligned in every cell of every other row when set
    int cellMargin = 0;    // between the text's advance and the slot's end

    PaintedList(QWidget* parent, std::vector<QString> titles) : QWidget(parent), slotTitles(std::move(titles)) {
        nv::InstallListReading();
        for (int s = 0; s + 1 < int(slotTitles.size()); ++s) lines.push_back(s);
        resize(kSlot * int(slotTitles.size()), band * rows);
    }
    // Rows tall enough for a line of text, every other row showing text in
    // each cell (the rows between draw their lines whole).
    void ShowTexts(const QString& text, int margin) {
        band = QFontMetrics(font()).height() + 2;
        rows = 4;
        cellText = text;
        cellMargin = margin;
        resize(width(), band * rows);
        update();
    }
    QStringList ReadableColumns() const override {
        QStringList titles;
        for (const QString& t : slotTitles)
            if (!t.isEmpty()) titles.append(t);
        return titles;
    }
    int ReadableRowCount() const override { return rows; }
    nv::ShownRow ReadableRow(int) const override { return {}; }
    QRect ReadableRowRect(int row) const override { return QRect(0, band * row, width(), band); }
    QRect ReadableCellRect(int row, int column) const override {
        for (int s = 0; s < int(slotTitles.size()); ++s)
            if (!slotTitles[size_t(s)].isEmpty() && column-- == 0) return QRect(kSlot * s, band * row, kSlot, band);
        return QRect();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (int r = 0; r < rows; ++r) p.fillRect(ReadableRowRect(r), r % 2 ? QColor(0xE0E0E0) : QColor(Qt::white));
        for (int s : lines) p.fillRect(QRect(kSlot * (s + 1), 0, 1, height()), QColor(0x808080));
        if (cellText.isEmpty()) return;
        p.setPen(QColor(0x000080));
        const int t = p.fontMetrics().horizontalAdvance(cellText);
        for (int r = 0; r < rows; r += 2)
            for (int s = 0; s < int(slotTitles.size()); ++s)
                if (!slotTitles[size_t(s)].isEmpty())
                    p.drawText(QRect(kSlot * (s + 1) - cellMargin - t, band * r, t, band), Qt::AlignLeft | Qt::AlignVCenter, cellText);
    }
};

// A painted list with its headings above it, each centred over its slot.
PaintedList* AddPaintedList(QWidget* window, std::vector<QString> titles) {
    auto* list = new PaintedList(window, titles);
    list->setObjectName(QStringLiteral("IDC_STATS"));
    list->move(272, 130);
    for (int s = 0; s < int(titles.size()); ++s) {
        auto* h = new QLabel(titles[size_t(s)], window);
        h->setObjectName(QStringLiteral("IDC_HEADING_%1").arg(s + 1));
        h->setAlignment(Qt::AlignCenter);
        h->setGeometry(list->x() + PaintedList::kSlot * s, 110, PaintedList::kSlot, 18);
        h->show();
    }
    list->show();
    return list;
}

QString Lines(const std::vector<nvtest::LayoutFinding>& findings) {
    QString all;
    for (const auto& f : findings) all += nvtest::FormatFinding(QStringLiteral("dialog"), f) + QLatin1Char('\n');
    return all;
}

TEST(WindowLayoutCheck, FindsEachPlantedFault) {
    struct Case {
        const char* name;
        std::function<void(Dialog&)> plant;
        const char* control;
        const char* problem;
        int pixels;
    };
    const Case cases[] = {
        {"label 10 px too narrow", [](Dialog& d) { d.label->resize(d.label->width() - 10, d.label->height()); },
         "IDC_LABEL", "text wider than the label", 10},
        {"button across its group's right border",
         [](Dialog& d) { d.button->move(d.group->geometry().right() - 40, d.button->y()); }, "IDC_APPLY",
         "crosses or touches the frame of group IDC_GROUP", 0},
        {"disabled field with black text",
         [](Dialog& d) {
             QPalette p = d.field->palette();
             p.setColor(QPalette::Text, Qt::black);  // every colour group
             d.field->setPalette(p);
         },
         "IDC_FIELD", "disabled but its text is drawn dark", 0},
        {"check box on the group's top line",
         [](Dialog& d) {
             auto* box = new QCheckBox(QStringLiteral("Tx"), d.group);
             box->setObjectName(QStringLiteral("IDC_TX"));
             box->setGeometry(120, 0, 60, 18);
             box->show();
         },
         "IDC_TX", "crosses or touches the frame of group IDC_GROUP", 0},
        {"radio a few pixels above the group's top line, on its title's row",
         [](Dialog& d) { d.button->move(d.button->x(), d.group->y() + 2); }, "IDC_APPLY",
         "crosses or touches the frame of group IDC_GROUP", 0},
        {"button touching the left line of a framed panel",
         [](Dialog& d) {
             auto* panel = new QFrame(&d.window);
             panel->setObjectName(QStringLiteral("IDC_PANEL"));
             panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
             panel->setGeometry(270, 120, 120, 60);
             auto* b = new QPushButton(QStringLiteral("Go"), panel);
             b->setObjectName(QStringLiteral("IDC_GO"));
             b->setGeometry(panel->frameWidth(), 20, 50, 26);
             panel->show();
         },
         "IDC_GO", "crosses or touches the frame of frame IDC_PANEL", 1},
        {"disabled empty field on white",
         [](Dialog& d) {
             d.field->clear();
             QPalette p = d.field->palette();
             p.setColor(QPalette::Base, Qt::white);  // every colour group
             d.field->setPalette(p);
         },
         "IDC_FIELD", "background is drawn as if enabled", 0},
        {"law type column cut beside empty width",
         [](Dialog& d) {
             auto* list = new QTreeWidget(&d.window);
             list->setObjectName(QStringLiteral("IDC_LIST"));
             list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Law Type")});
             new QTreeWidgetItem(list, {QStringLiteral("Law 1"), QStringLiteral("Exponential Law")});
             list->setGeometry(270, 110, 125, 80);
             list->header()->setStretchLastSection(false);
             list->setColumnWidth(0, 70);
             list->setColumnWidth(1, 40);
             list->show();
         },
         "IDC_LIST", "column 1 cuts \"Exponential Law\"", 0},
        {"heading off-centre over a column that takes in the empty slot before it",
         [](Dialog& d) {
             PaintedList* list = AddPaintedList(&d.window, {QStringLiteral("Rx"), QString(), QStringLiteral("Tx")});
             list->lines = {0};  // no line between the empty slot and Tx
         },
         "IDC_HEADING_3", "heading stands off the middle of its column as painted (x 41 to 119)", 10},
        {"cell texts against the column line after them",
         [](Dialog& d) { AddPaintedList(&d.window, {QStringLiteral("Rx"), QStringLiteral("Tx")})->ShowTexts(QStringLiteral("187"), 0); },
         "IDC_STATS", "cell text stands against the column line at x 40", 0},
        {"cell texts wider than their column, across the line before them",
         [](Dialog& d) { AddPaintedList(&d.window, {QStringLiteral("Rx"), QStringLiteral("Tx")})->ShowTexts(QStringLiteral("11872 pkts"), 4); },
         "IDC_STATS", "cell text stands against the column line at x 40", kCellLineGap},
        {"dialog narrower than its title",
         [](Dialog& d) { d.window.setWindowTitle(QStringLiteral("Netvolley V2 Zentrel - Select an IPv4 Address for this Interface")); },
         "QDialog", "narrower than its title", 0},
        {"dialog wider than the small screen", [](Dialog& d) { d.window.resize(1290, 200); }, "QDialog",
         "wider than a 1280 px screen", 18},
        {"group title on the top edge",
         [](Dialog& d) {
             d.label->move(270, 150);
             d.group->move(d.group->x(), 0);
         },
         "IDC_GROUP",
         "title touches the top edge", 0},
    };
    std::vector<int> percents;
    for (const nvtest::Scale& scale : nvtest::Scales()) percents.push_back(scale.percent);
    ASSERT_EQ(percents, (std::vector<int>{100, 150, 200}));
    for (const nvtest::Scale& scale : nvtest::Scales()) {
        SCOPED_TRACE(scale.Name().toStdString());
        {
            Dialog clean(scale);
            // Drawn at the screen's scale.
            EXPECT_EQ(clean.window.grab().devicePixelRatio(), scale.percent / 100.0);
            EXPECT_TRUE(clean.Check().empty()) << Lines(clean.Check()).toStdString();
            // A painted list whose headings stand over their columns, one with
            // an empty slot that keeps the line of the column after it.
            AddPaintedList(&clean.window, {QStringLiteral("Rx"), QString(), QStringLiteral("Tx")});
            EXPECT_TRUE(clean.Check().empty()) << Lines(clean.Check()).toStdString();
        }
        {
            // Cell texts that keep clear of the lines.
            Dialog clean(scale);
            AddPaintedList(&clean.window, {QStringLiteral("Rx"), QStringLiteral("Tx")})
                ->ShowTexts(QStringLiteral("187"), 4);
            EXPECT_TRUE(clean.Check().empty()) << Lines(clean.Check()).toStdString();
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Dialog d(scale);
            c.plant(d);
            const auto findings = d.Check();
            ASSERT_EQ(findings.size(), 1u) << Lines(findings).toStdString();
            EXPECT_EQ(findings[0].control, QLatin1String(c.control));
            EXPECT_TRUE(findings[0].problem.contains(QLatin1String(c.problem))) << findings[0].problem.toStdString();
            if (c.pixels) {
                EXPECT_EQ(findings[0].pixels, c.pixels);
            }
            EXPECT_GT(findings[0].pixels, 0);
        }
    }
}

TEST(WindowLayoutCheck, OverlappingSiblingsAreFoundAndNestingIsNot) {
    for (const nvtest::Scale& scale : nvtest::Scales()) {
        SCOPED_TRACE(scale.Name().toStdString());
        Dialog d(scale);
        auto* frame = new QLabel(&d.window);  // a frame drawn around the field
        frame->setFrameStyle(QFrame::Box);
        frame->setGeometry(d.field->geometry().adjusted(-4, -4, 4, 4));
        frame->show();
        EXPECT_TRUE(d.Check().empty()) << Lines(d.Check()).toStdString();
        d.label->move(d.label->x(), 45);  // on the group's title
        d.field->move(d.field->x() - 50, d.field->y());
        const QString found = Lines(d.Check());
        EXPECT_TRUE(found.contains(QLatin1String("IDC_LABEL: crosses or touches the frame of group IDC_GROUP"))) << found.toStdString();
        EXPECT_TRUE(found.contains(QLatin1String("IDC_FIELD: overlaps frame QLabel"))) << found.toStdString();
    }
}

// A group without a title whose caption is a radio button on its top line,
// as the templates make them.
struct CaptionedGroup {
    QGroupBox* group;
    QRadioButton* caption;
};

CaptionedGroup AddCaptionedGroup(QWidget* window, QGroupBox* group) {
    group->setObjectName(QStringLiteral("IDC_PERIOD_GROUP"));
    group->setParent(window);
    group->setGeometry(270, 118, 125, 78);
    auto* caption = new QRadioButton(QStringLiteral("Period"), window);
    caption->setObjectName(QStringLiteral("IDC_PERIOD_RADIO"));
    QStyleOptionGroupBox opt;
    opt.initFrom(group);
    opt.subControls = QStyle::SC_GroupBoxFrame;
    const int line = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, group).top();
    const int h = caption->sizeHint().height();
    caption->setGeometry(group->x() + 8, group->y() + line - h / 2, caption->sizeHint().width(), h);
    group->show();
    caption->show();
    return {group, caption};
}

// A group that draws its whole top line, whatever stands on it.
class LineThroughGroup : public QGroupBox {
protected:
    void paintEvent(QPaintEvent*) override {
        QStyleOptionGroupBox opt;
        opt.initFrom(this);
        opt.subControls = QStyle::SC_GroupBoxFrame;
        const int line = style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, this).top();
        QPainter p(this);
        p.setPen(QColor(0x606060));
        p.drawRect(rect().adjusted(0, line, -1, -1));
    }
};

TEST(WindowLayoutCheck, ACaptionOnAGroupsLineHasTheLineClearedBehindIt) {
    for (const nvtest::Scale& scale : nvtest::Scales()) {
        SCOPED_TRACE(scale.Name().toStdString());
        {
            Dialog clean(scale);
            AddCaptionedGroup(&clean.window, new QGroupBox);
            EXPECT_TRUE(clean.Check().empty()) << Lines(clean.Check()).toStdString();
        }
        Dialog d(scale);
        const CaptionedGroup planted = AddCaptionedGroup(&d.window, new LineThroughGroup);
        const auto findings = d.Check();
        ASSERT_EQ(findings.size(), 1u) << Lines(findings).toStdString();
        EXPECT_EQ(findings[0].control, QLatin1String("IDC_PERIOD_RADIO"));
        EXPECT_TRUE(findings[0].problem.contains(QLatin1String("the frame line runs through it"))) << findings[0].problem.toStdString();
        // Counted where it shows: beside the box and between the letters.
        EXPECT_GT(findings[0].pixels, planted.caption->fontMetrics().horizontalAdvance(QStringLiteral("Period")) / 4);
    }
}

TEST(WindowLayoutCheck, AReadOnlyFieldLooksReadOnly) {
    for (const nvtest::Scale& scale : nvtest::Scales()) {
        SCOPED_TRACE(scale.Name().toStdString());
        Dialog d(scale);
        d.field->setEnabled(true);
        d.field->setReadOnly(true);
        EXPECT_TRUE(d.Check().empty()) << Lines(d.Check()).toStdString();
        // Drawn in the white of a field that takes typing (it asks for a white
        // window behind it).
        QPalette p = d.field->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Window, Qt::white);
        d.field->setPalette(p);
        const auto findings = d.Check();
        ASSERT_EQ(findings.size(), 1u) << Lines(findings).toStdString();
        EXPECT_EQ(findings[0].control, QLatin1String("IDC_FIELD"));
        EXPECT_TRUE(findings[0].problem.contains(QLatin1String("read-only but drawn as a field to type in"))) << findings[0].problem.toStdString();
        // The same field taking typing is white as it should be.
        d.field->setReadOnly(false);
        EXPECT_TRUE(d.Check().empty()) << Lines(d.Check()).toStdString();
    }
}

// A window larger than its screen scrolls its content: the check measures
// the content at its full size (a control beyond the window's edge is in
// it), not the scroll bars over it, and finds a control beyond the content.
TEST(WindowLayoutCheck, AScrolledWindowIsMeasuredOverItsWholeContent) {
    for (const nvtest::Scale& scale : nvtest::Scales()) {
        SCOPED_TRACE(scale.Name().toStdString());
        QDialog window;
        window.setScreen(scale.screen);
        const QRect area = nv::AvailableArea(window);
        const QSize content(area.width() + 300, area.height() / 2);  // wider than the screen
        window.setFixedSize(content);
        auto* far = new QPushButton(QStringLiteral("Stop All"), &window);
        far->setObjectName(QStringLiteral("IDC_STOP_ALL"));
        far->setGeometry(content.width() - 100, content.height() - 40, 90, 26);
        auto* near = new QPushButton(QStringLiteral("Start"), &window);
        near->setObjectName(QStringLiteral("IDC_START"));
        near->setGeometry(area.width() - 60, content.height() - 30, 90, 26);  // under the bars
        nvtest::ShowOn(window, scale);
        nv::FitOnScreen(window);
        ASSERT_NE(nv::ContentRect(window), window.rect()) << "the window scrolls";
        EXPECT_TRUE(nvtest::CheckLayout(window).empty()) << Lines(nvtest::CheckLayout(window)).toStdString();

        far->move(content.width() - 60, far->y());
        const auto findings = nvtest::CheckLayout(window);
        ASSERT_EQ(findings.size(), 1u) << Lines(findings).toStdString();
        EXPECT_EQ(findings[0].control, QLatin1String("IDC_STOP_ALL"));
        EXPECT_TRUE(findings[0].problem.contains(QLatin1String("lies outside its parent"))) << findings[0].problem.toStdString();
        EXPECT_EQ(findings[0].pixels, 30);
    }
}

}  // namespace
