#pragma once
// CAboutDlg: dialog 100, the program icon and its edition and version in a
// frame, closed with "OK".
#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
