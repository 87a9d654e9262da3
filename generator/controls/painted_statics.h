#pragma once
// Small static controls that draw fixed pictures: the column-header arrow,
// the brace beside the connection rows, and a picture control for the
// assistant's drawings.
#include <QLabel>
#include <QRect>
#include <cstdint>
#include <memory>

class QSvgRenderer;

// The small downward triangle beside a column header: black, or white while
// the pointer is over the header's zone. The owner sets m_bWhite (0 or 1)
// and repaints.
class CArrow : public QLabel {
    Q_OBJECT
public:
    explicit CArrow(QWidget* parent = nullptr);
    std::uint8_t m_bWhite = 0;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The tall right-pointing brace beside the 16 rows: black in the Automatic
// Mode, grey in the Unitary Mode (read at every painting). Its size comes
// from m_rcWindow, which the owner stores; empty means a short stroke only.
class CMetafile : public QLabel {
    Q_OBJECT
public:
    explicit CMetafile(QWidget* parent = nullptr);
    QRect m_rcWindow;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A picture from the program's resources (261, 264, 265, 266), scaled to
// the control.
class CEnhMetaFileCtrl : public QLabel {
    Q_OBJECT
public:
    explicit CEnhMetaFileCtrl(QWidget* parent = nullptr);
    ~CEnhMetaFileCtrl() override;

    // Loads and shows the picture; the previous one is freed. false when
    // there is no such picture or it cannot be read (the control keeps what
    // it showed).
    bool LoadEmfResource(unsigned resourceId, const void* module = nullptr);
    bool HasPicture() const { return m_hEmf != nullptr; }
    // Where the picture is drawn: in the middle of the control, scaled to
    // it with its proportions kept (null without a picture).
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::unique_ptr<QSvgRenderer> m_hEmf;
};
