#pragma once
// The pieces the first-use assistant's dialogs and the forewarnings window
// are built from: a dialog laid out in dialog units, its static texts (plain
// or in the small markup of CXHTMLStatic), group boxes, radios and buttons,
// and the text colours of static-type controls.
#include <QDialog>
#include <QRect>
#include <QString>
#include <map>

#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"

class CXHTMLStatic;
class QAbstractButton;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace nv::assistant {

inline constexpr COLORREF kNavy = 0x800000;
inline constexpr COLORREF kBrown = 0x404080;
inline constexpr COLORREF kRed = 0x0000FF;

// The title every step dialog's caption begins with.
inline constexpr const char* kTitle = "Netvolley V2 Zentrel - Getting Started (IPv4)";

// The text colour of a static-type control (text, group box, radio, check
// box). A greyed control keeps the system's grey text.
void SetStaticColour(QWidget* w, COLORREF colour);

// A dialog whose controls are placed in dialog units of Arial 9.
class UnitDialog : public QDialog {
    Q_OBJECT
public:
    // cx, cy: the fixed size in dialog units; 0 leaves the size to a layout.
    UnitDialog(QWidget* parent, int dialogId, const char* name, const QString& title, int cx, int cy);

    // Shows the dialog window-modal, initialised afresh as each showing is:
    // the object and its state stay, the controls start from their layout.
    void OpenModal();
    virtual void OnInitDialog() {}

    // A control of this dialog by identifier (nullptr when none).
    QWidget* Control(int id) const;
    QRect Du(int x, int y, int cx, int cy) const { return du_.Rect(x, y, cx, cy); }

protected:
    QLabel* AddText(int id, const char* name, const QString& text, QRect r);
    CXHTMLStatic* AddHtml(int id, const char* name, const QString& markup, QRect r);
    QGroupBox* AddGroup(int id, const char* name, const QString& title, QRect r);
    QRadioButton* AddRadio(int id, const char* name, QRect r);
    // A round button without a caption of its own is read by the text
    // beside it (the control textId), and shows the focus as a dotted frame
    // around that text, as a round button with a caption frames its caption.
    void NameChoice(QRadioButton* b, int textId);
    // Gives the focus to the choice taken (called as each showing begins,
    // so that Space never changes the choice the person made).
    static void FocusChoice(QRadioButton* taken);
    QPushButton* AddButton(int id, const char* name, const QString& text, QRect r);
    // Every control is a child of the dialog (group boxes only frame the
    // controls drawn over them); id 0 is a control without an identifier.
    void Remember(int id, QWidget* w);

    bool eventFilter(QObject* o, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    nv::DialogUnits du_;

private:
    std::map<int, QWidget*> controls_;
    std::map<QRadioButton*, QWidget*> captions_;  // round button -> the text beside it
};

}  // namespace nv::assistant
