#include "generator/controls/xhtml_static.h"

#include <gtest/gtest.h>

#include "pixels.h"

namespace {

TEST(XhtmlStatic, MarkupBecomesBalancedRichTextAndPlainText) {
    struct Case {
        const char* markup;
        const char* plain;
        const char* richHas;     // a piece the rich text must hold
        const char* richLacks;   // one it must not hold
    } cases[] = {
        {"The minimum is <FONT COLOR=\"Navy\"><b>7</b></FONT><br>done", "The minimum is 7\ndone",
         "<span style=\"color:#000080\"><b>7</b></span><br>done", "FONT"},
        {"<FONT COLOR=\"OrangeRed\">Lambda should be defined</b></FONT>", "Lambda should be defined",
         "<span style=\"color:#ff4500\">Lambda should be defined</span>", "</b>"},
        // Stray closing tags are dropped; the template text "from </b>0</b> to".
        {"from </b>0</b> to", "from 0 to", "from 0 to", "</b>"},
        // An unclosed tag ends with the text; an unknown tag and "<" stay text.
        {"<b>a <i>x</i> 1 < 2", "a <i>x</i> 1 < 2", "<b>a &lt;i&gt;x&lt;/i&gt; 1 &lt; 2</b>", "<i>"},
        // A font closed inside bold: bold closes and opens around it.
        {"<FONT COLOR=\"Navy\"><b>v</FONT>w</b>", "vw", "<b>v</b></span><b>w</b>", "<b></b>"},
        {"", "", "", "<b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        CXHTMLStatic s;
        s.SetWindowText(QString::fromUtf8(c.markup));
        EXPECT_EQ(s.GetWindowText(), QString::fromUtf8(c.markup));
        EXPECT_EQ(s.PlainText(), QString::fromUtf8(c.plain));
        EXPECT_TRUE(s.text().contains(QString::fromUtf8(c.richHas))) << s.text().toStdString();
        EXPECT_FALSE(s.text().contains(QString::fromUtf8(c.richLacks))) << s.text().toStdString();
    }
}

TEST(XhtmlStatic, DrawsNavyValuesAndOrangeRedMessages) {
    CXHTMLStatic s;
    s.resize(300, 40);
    QFont f = s.font();
    f.setPixelSize(20);
    s.setFont(f);
    s.SetWindowText(QStringLiteral("<FONT COLOR=\"Navy\"><b>MMMM</b></FONT>"));
    EXPECT_TRUE(nvtest::AnyPixel(nvtest::Grab(&s), s.rect(), nv::Rgb(0, 0, 128)));
    s.SetWindowText(QStringLiteral("<FONT COLOR=\"OrangeRed\"><b>MMMM</b></FONT>"));
    const QImage img = nvtest::Grab(&s);
    EXPECT_TRUE(nvtest::AnyPixel(img, s.rect(), nv::Rgb(255, 69, 0)));
    EXPECT_FALSE(nvtest::AnyPixel(img, s.rect(), nv::Rgb(0, 0, 128)));
}

}  // namespace
