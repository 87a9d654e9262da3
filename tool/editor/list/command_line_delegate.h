#pragma once
// Draws one command line of a CMyListBox: its segments in their colours,
// the selection or the run marker, the marker triangle and a running WAIT's
// countdown.
#include <QStyledItemDelegate>
#include <string>

#include "platform/ui/colorref.h"
#include "tool/scenario/command_text.h"

class CMyListBox;

namespace nv::editor {

inline constexpr COLORREF kNameColor = Rgb(0, 0, 128);      // names and keywords
inline constexpr COLORREF kValueColor = Rgb(0, 0, 0);
inline constexpr COLORREF kCommentColor = Rgb(0, 192, 0);
inline constexpr COLORREF kHighlightedText = Rgb(255, 255, 255);
inline constexpr COLORREF kFailedColor = Rgb(255, 0, 0);
inline constexpr COLORREF kExecutingMarkColor = Rgb(0, 192, 0);

}  // namespace nv::editor

class CommandLineDelegate : public QStyledItemDelegate {
public:
    explicit CommandLineDelegate(CMyListBox* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The settings used by the next paints (read once per paint of the list).
    void SetOptions(const CommandTextOptions& options) { options_ = options; }
    const CommandTextOptions& Options() const { return options_; }

    // The segments of a line as drawn now (highlighted decides the countdown).
    std::vector<DrawnSegment> Segments(int line, bool highlighted) const;
    std::vector<int> Starts(const std::vector<DrawnSegment>& segments, int line) const;
    int LineHeight() const;

private:
    void DrawCaret(QPainter* painter, const QRect& line, bool highlighted) const;

    CMyListBox* list_;
    CommandTextOptions options_;
};
