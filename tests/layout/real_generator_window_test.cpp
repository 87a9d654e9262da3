// The layout check on a real window of the generator at 100, 150 and 200 %:
// the connection's address and interface dialog, whose interface field is
// read-only. As the generator draws it the check finds nothing; the field
// given the white base of a field that takes typing is found.
#include <gtest/gtest.h>
#include <QLineEdit>

#include "generator/pages/connection/config_cnx.h"
#include "tests/generator/pages/sender/sender_params_support.h"
#include "tests/layout/three_scales.h"
#include "tests/support/layout_check.h"

namespace {

QString Lines(const std::vector<nvtest::LayoutFinding>& findings) {
    QString all;
    for (const auto& f : findings)
        all += nvtest::FormatFinding(QStringLiteral("CConfigCnx"), f) + QLatin1Char('\n');
    return all;
}

class RealGeneratorWindowLayout : public sptest::ContextFixture {};

TEST_F(RealGeneratorWindowLayout, AReadOnlyFieldOnWhiteIsFoundAtEachScale) {
    for (const nvtest::Scale& scale : nvtest::Scales()) {
        SCOPED_TRACE(scale.Name().toStdString());
        CConfigCnx dlg(4);
        dlg.m_pRow = &g_Context.SenderCnx[4];
        dlg.m_pRowState = &g_SenderInterfaces[4];
        dlg.OnInitDialog();
        nvtest::ShowOn(dlg, scale);
        QLineEdit* field = dlg.InterfaceValue();
        ASSERT_TRUE(field->isReadOnly() && field->isEnabled());
        EXPECT_TRUE(nvtest::CheckLayout(dlg).empty()) << Lines(nvtest::CheckLayout(dlg)).toStdString();

        QPalette white = field->palette();
        white.setColor(QPalette::Base, Qt::white);
        white.setColor(QPalette::Window, Qt::white);
        field->setPalette(white);
        const auto findings = nvtest::CheckLayout(dlg);
        ASSERT_EQ(findings.size(), 1u) << Lines(findings).toStdString();
        EXPECT_TRUE(findings[0].control.startsWith(field->objectName())) << findings[0].control.toStdString();
        EXPECT_TRUE(findings[0].problem.contains(QLatin1String("read-only but drawn as a field to type in")))
            << findings[0].problem.toStdString();
    }
}

}  // namespace
