#pragma once
// "Stack Parameters": the TCP receive window size and selective
// acknowledgements of the system's stack. Here they belong to the kernel
// and apply to every program, so the window shows the choices greyed and
// stores nothing: the program never changes a system network setting.
#include <QDialog>

class CMyEdit;
class QCheckBox;

class CConfigTcpip : public QDialog {
    Q_OBJECT
public:
    explicit CConfigTcpip(QWidget* parent = nullptr);

    // Control ids, as the dialog template numbers them (other dialogs use
    // some of these numbers for other controls). Each control's object name
    // is its id's name.
    enum : int {
        IDD = 141,
        IDC_WINDOW_OPTION = 2010,
        IDC_WINDOW_SIZE = 16373,
        IDC_SACK = 1995,
        IDC_GROUP_WINDOW = 1643,
        IDC_GROUP_SACK = 1645,
        IDC_GROUP_WARNING = 2000,
        IDC_WARNING_TEXT = 2007,
    };

    QCheckBox* WindowOption() const { return windowOption_; }
    CMyEdit* WindowSize() const { return windowSize_; }
    QCheckBox* Sack() const { return sack_; }

private:
    QCheckBox* windowOption_ = nullptr;
    CMyEdit* windowSize_ = nullptr;
    QCheckBox* sack_ = nullptr;
};
