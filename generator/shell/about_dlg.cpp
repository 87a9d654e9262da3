/*
 * Builds the about box. The program icon sits on the left at 32 by 32 pixels. The edition and
 * version text is shown as plain text inside a sunken box frame. An OK button accepts the dialog.
 * The three sit side by side in one row, and the frame takes any extra width.
 */
#include "generator/shell/about_dlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_ABOUTBOX");
    setWindowTitle("About Netvolley V2 Zentrel");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* icon = new QLabel(this);
    icon->setObjectName("IDC_ABOUT_ICON");
    icon->setPixmap(QIcon(QStringLiteral(":/shell/279.svg")).pixmap(32, 32));
    auto* frame = new QFrame(this);
    frame->setObjectName("IDC_ABOUT_FRAME");
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* text = new QLabel("Netvolley V2 Zentrel Edition\nVersion 2.8.0 - April 2014", frame);
    text->setObjectName("IDC_ABOUT_TEXT");
    text->setTextFormat(Qt::PlainText);
    auto* inFrame = new QVBoxLayout(frame);
    inFrame->addWidget(text);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout(this);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(frame, 1);
    row->addWidget(ok, 0, Qt::AlignTop);
    // Fixing the size to the layout's size hint keeps the dialog from being resized once its three
    // columns are placed.
    setFixedSize(sizeHint());
}
