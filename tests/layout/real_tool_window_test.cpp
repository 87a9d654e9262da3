// The layout check on a real window of the tool at 100, 150 and 200 %: the
// Edit Command dialog showing SET SPECIFIC PARAMETERS, whose radio buttons
// stand as the captions of their groups. As the tool draws it the check
// finds nothing; with a group that draws its line through its caption, the
// caption is found.
#include <gtest/gtest.h>
#include <QGroupBox>
#include <QRadioButton>

#include "tests/layout/line_through.h"
#include "tests/layout/three_scales.h"
#include "tests/support/layout_check.h"
#include "tests/tool/editor/command/page_host.h"
#include "tests/tool/scenario/scenario_test_support.h"
#include "tool/editor/command/com_set_delay.h"

namespace {

QString Lines(const std::vector<nvtest::LayoutFinding>& findings) {
    QString all;
    for (const auto& f : findings)
        all += nvtest::FormatFinding(QStringLiteral("CEditCommand"), f) + QLatin1Char('\n');
    return all;
}

// The untitled group whose top line the caption stands on.
QGroupBox* GroupOf(QRadioButton* caption) {
    for (QGroupBox* g : caption->parentWidget()->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        if (g->title().isEmpty() &&
            g->geometry().contains(caption->geometry().center().x(), caption->geometry().bottom()))
            return g;
    return nullptr;
}

TEST(RealToolWindowLayout, ACaptionWithTheLineThroughItIsFoundAtEachScale) {
    const ScenarioCommand line = edtest::Line(S_SET_SPECIFIC_PARAMETERS);
    for (const nvtest::Scale& scale : nvtest::Scales()) {
        SCOPED_TRACE(scale.Name().toStdString());
        edtest::PageHost host(kSenderPart, 0, &line);
        host.dlg->hide();
        nvtest::ShowOn(*host.dlg, scale);
        auto* page = host.page<CComSetDelay>();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(nvtest::CheckLayout(*host.dlg).empty())
            << Lines(nvtest::CheckLayout(*host.dlg)).toStdString();

        QRadioButton* caption = page->m_SamplingRadio;
        QGroupBox* group = GroupOf(caption);
        ASSERT_NE(group, nullptr);
        new nvtest::LineThroughCaption(group);
        const auto findings = nvtest::CheckLayout(*host.dlg);
        ASSERT_EQ(findings.size(), 1u) << Lines(findings).toStdString();
        EXPECT_EQ(findings[0].control, caption->objectName());
        EXPECT_TRUE(findings[0].problem.contains(QLatin1String("the frame line runs through it")))
            << findings[0].problem.toStdString();
        // Told in the window's own pixels: beside the box and between the
        // letters, over a good part of the caption's text.
        const int text = caption->fontMetrics().horizontalAdvance(caption->text());
        EXPECT_GT(findings[0].pixels, text / 4);
        EXPECT_LE(findings[0].pixels, caption->width());
    }
}

}  // namespace
