/*
 * Turns the small markup into Qt rich text in two passes. Split cuts the string into text runs and
 * recognised tags, and Walk replays them with every tag balanced, calling an emitter once for each
 * opening and closing. ToRichText's emitter escapes the text, maps colour names through ColorOf
 * and wraps everything in a pre-wrap span. ToPlainText uses only Split, keeping the text and
 * turning breaks into newlines.
 */
#include "generator/controls/xhtml_static.h"

#include <vector>

#include "platform/ui/colorref.h"

namespace {

// Only the opening kinds go on Walk's stack; FontClose and BoldClose are matched against FontOpen
// and BoldOpen.
enum class Tag { None, FontOpen, FontClose, BoldOpen, BoldClose, Break };

struct Piece {
    Tag tag = Tag::None;
    QString text;   // characters (Tag::None) or the colour name (FontOpen)
};

// The colour of an HTML colour name; the two names the program uses are fixed.
QString ColorOf(const QString& name) {
    if (name.compare(QLatin1String("Navy"), Qt::CaseInsensitive) == 0) return nv::ToQColor(nv::Rgb(0, 0, 128)).name();
    if (name.compare(QLatin1String("OrangeRed"), Qt::CaseInsensitive) == 0)
        return nv::ToQColor(nv::Rgb(255, 69, 0)).name();
    // Any other name goes through Qt's colour parsing; an unknown one gives an empty string, and
    // ToRichText turns that into a span with no colour.
    const QColor c = QColor::fromString(name);
    return c.isValid() ? c.name() : QString();
}

// The colour name of a FONT tag's body ("FONT COLOR=\"Navy\""), empty when none.
QString FontColor(const QString& body) {
    const int at = body.indexOf(QLatin1String("COLOR"), 0, Qt::CaseInsensitive);
    if (at < 0) return {};
    // The '=' is looked for after COLOR, so blanks may surround it: the body 'FONT COLOR = "Navy"
    // X' gives 'Navy'.
    int i = body.indexOf(QLatin1Char('='), at);
    if (i < 0) return {};
    QString v = body.mid(i + 1).trimmed();
    if (v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))) {
        const QChar q = v[0];
        const int end = v.indexOf(q, 1);
        // A quote that is never closed takes the rest of the body.
        return end < 0 ? v.mid(1) : v.mid(1, end - 1);
    }
    const int end = v.indexOf(QLatin1Char(' '));
    // An unquoted value ends at the first space.
    return end < 0 ? v : v.left(end);
}

Tag TagOf(const QString& body) {
    // Blanks around the body are ignored, so '< b >' opens bold; FONT must be followed by a blank
    // or nothing, so 'FONTS' is not a tag.
    const QString b = body.trimmed();
    if (b.compare(QLatin1String("b"), Qt::CaseInsensitive) == 0) return Tag::BoldOpen;
    if (b.compare(QLatin1String("/b"), Qt::CaseInsensitive) == 0) return Tag::BoldClose;
    if (b.compare(QLatin1String("br"), Qt::CaseInsensitive) == 0 || b.compare(QLatin1String("br/"), Qt::CaseInsensitive) == 0)
        return Tag::Break;
    if (b.compare(QLatin1String("/FONT"), Qt::CaseInsensitive) == 0) return Tag::FontClose;
    if (b.startsWith(QLatin1String("FONT"), Qt::CaseInsensitive) &&
        (b.size() == 4 || b[4].isSpace()))
        return Tag::FontOpen;
    return Tag::None;
}

// Splits the markup into characters and the known tags; a "<" that does not
// open a known tag stays text.
std::vector<Piece> Split(const QString& s) {
    std::vector<Piece> out;
    // Adjacent text runs are merged, so a '<' that was put back as text joins the characters
    // around it in one piece.
    auto addText = [&out](const QString& t) {
        if (t.isEmpty()) return;
        if (!out.empty() && out.back().tag == Tag::None)
            out.back().text += t;
        else
            out.push_back({Tag::None, t});
    };
    int i = 0;
    while (i < s.size()) {
        const int lt = s.indexOf(QLatin1Char('<'), i);
        if (lt < 0) {
            addText(s.mid(i));
            break;
        }
        addText(s.mid(i, lt - i));
        const int gt = s.indexOf(QLatin1Char('>'), lt + 1);
        // A '<' with no later '>' makes the rest of the string text.
        if (gt < 0) {
            addText(s.mid(lt));
            break;
        }
        const QString body = s.mid(lt + 1, gt - lt - 1);
        const Tag t = TagOf(body);
        if (t == Tag::None) {
            // Not a tag: the "<" is a character ("< 0.0001%").
            addText(QStringLiteral("<"));
            // Scanning resumes just after the '<', so a real tag inside the rejected span is still
            // found: '<5 <b>' keeps '<5 ' as text, then opens bold.
            i = lt + 1;
            continue;
        }
        // Only a FONT opening carries a payload, its colour name, which may be empty.
        out.push_back({t, t == Tag::FontOpen ? FontColor(body) : QString()});
        i = gt + 1;
    }
    return out;
}

// Rebuilds the pieces with every tag balanced: closing tags close only what
// is open (inner tags are closed and reopened around them).
template <class Emit>
void Walk(const std::vector<Piece>& pieces, Emit&& put) {
    // Holds pointers into pieces, which stays unchanged for the whole walk.
    std::vector<const Piece*> open;
    for (const Piece& p : pieces) {
        switch (p.tag) {
            case Tag::None:
            case Tag::Break:
                put(p, true);
                break;
            case Tag::FontOpen:
            case Tag::BoldOpen:
                open.push_back(&p);
                put(p, true);
                break;
            case Tag::FontClose:
            case Tag::BoldClose: {
                const Tag want = p.tag == Tag::FontClose ? Tag::FontOpen : Tag::BoldOpen;
                // Searches from the innermost open tag outwards for the nearest one of the
                // matching kind.
                int k = int(open.size()) - 1;
                while (k >= 0 && open[k]->tag != want) --k;
                if (k < 0) break;  // closes nothing
                // With bold open, then font, then </b>: font is closed, bold is closed, font is
                // reopened, and only bold leaves the stack.
                for (int j = int(open.size()) - 1; j > k; --j) put(*open[j], false);
                put(*open[k], false);
                for (int j = k + 1; j < int(open.size()); ++j) put(*open[j], true);
                open.erase(open.begin() + k);
                break;
            }
        }
    }
    // Tags still open at the end are closed innermost first.
    for (int j = int(open.size()) - 1; j >= 0; --j) put(*open[j], false);
}

}  // namespace

// Rich text with word wrap, aligned top-left and not selectable.
CXHTMLStatic::CXHTMLStatic(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void CXHTMLStatic::SetWindowText(const QString& markup) {
    m_strMarkup = markup;
    // The raw markup is kept, so GetWindowText returns what was set rather than the converted
    // HTML.
    setText(ToRichText(markup));
}

QString CXHTMLStatic::ToRichText(const QString& markup) {
    // Blanks are kept as written (numbers are padded with them).
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    // Closings are emitted with the opening piece and opening == false, so the FontOpen and
    // BoldOpen cases handle both directions and the closing kinds fall to default.
    Walk(Split(markup), [&html](const Piece& p, bool opening) {
        switch (p.tag) {
            case Tag::None:
                html += p.text.toHtmlEscaped();
                break;
            case Tag::Break:
                html += QLatin1String("<br>");
                break;
            case Tag::BoldOpen:
                html += opening ? QLatin1String("<b>") : QLatin1String("</b>");
                break;
            case Tag::FontOpen: {
                const QString c = ColorOf(p.text);
                if (!opening)
                    html += QLatin1String("</span>");
                else if (c.isEmpty())
                    html += QLatin1String("<span>");
                else
                    html += QLatin1String("<span style=\"color:") + c + QLatin1String("\">");
                break;
            }
            default:
                break;
        }
    });
    return html + QLatin1String("</span>");
}

QString CXHTMLStatic::ToPlainText(const QString& markup) {
    QString text;
    for (const Piece& p : Split(markup)) {
        // Plain text skips Walk, so unmatched or unbalanced tags make no difference to it.
        if (p.tag == Tag::None) text += p.text;
        if (p.tag == Tag::Break) text += QLatin1Char('\n');
    }
    return text;
}
