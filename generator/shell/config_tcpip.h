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

    QCheckBox* WindowOption() const { return windowOption_; }
    CMyEdit* WindowSize() const { return windowSize_; }
    QCheckBox* Sack() const { return sack_; }

private:
    QCheckBox* windowOption_ = nullptr;
    CMyEdit* windowSize_ = nullptr;
    QCheckBox* sack_ = nullptr;
};
