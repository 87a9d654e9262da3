#pragma once
// The note that tells why a field refused what was typed into it: a small
// framed text in the tooltip colours just below the field (above it when
// the window has no room below), inside the field's window. It stays while
// the refusal stands, whatever keys follow, and follows the field when the
// window moves or is resized; it goes with the refusal or the field.
#include <QLabel>
#include <QPointer>

namespace nv::controls {

class RefusalNote : public QLabel {
    Q_OBJECT
public:
    // Shows text under field (one note per field).
    RefusalNote(QWidget* field, const QString& text);
    void Place();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPointer<QWidget> field_;
};

}  // namespace nv::controls
