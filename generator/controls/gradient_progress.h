#pragma once
// CGradientProgressCtrl: the busy bar of the statistics and graph pages. The
// owner sets a range, steps the position itself and shows or hides the bar;
// the filled part is a blue gradient that runs over the whole width of the
// bar, so the colour under a point does not depend on the position.
#include <QWidget>
#include <cstdint>

class CGradientProgressCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CGradientProgressCtrl(QWidget* parent = nullptr);

    // A range whose upper bound is not above the lower one fills nothing.
    void SetRange(int lower, int upper);
    int Lower() const { return lower_; }
    int Upper() const { return upper_; }
    // Moves the position, kept within the range; returns the previous one.
    int SetPos(int pos);
    int GetPos() const { return pos_; }

    // Width in pixels of the filled part inside the frame.
    int FilledWidth() const;

    // Gradient ends (COLORREF), left and right.
    static constexpr std::uint32_t kStartColor = 0x800000;  // navy
    static constexpr std::uint32_t kEndColor = 0xFFA000;    // light blue

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
};
