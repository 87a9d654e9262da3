#pragma once
// A window that shows every control of the folder, for a person to look at.
#include <QImage>
#include <QStringList>
#include <QWidget>

class CACEdit;

namespace nvtest {

class ControlsGallery : public QWidget {
public:
    ControlsGallery();
    // The window with the suggestion list (a window of its own) drawn in place.
    QImage Picture();
    CACEdit* addressEdit = nullptr;

private:
    QStringList history_;
};

}  // namespace nvtest
