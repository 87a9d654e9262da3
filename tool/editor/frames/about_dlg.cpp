/*
 * Builds the about box. A standard icon sits beside the bold title and the notice, the wrapped
 * warning goes below, and a single OK button accepts the dialog. The width is fixed at 420 pixels,
 * and KeepTitleVisible is applied after the layout is complete.
 */
#include "tool/editor/frames/about_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/ui/title_width.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IDD_ABOUTBOX"));
    setWindowTitle(QStringLiteral("About Automation Tool for Netvolley V2 Zentrel"));
    auto* icon = new QLabel(this);
    // The style's computer icon, drawn at 32 by 32 pixels.
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    auto* title = new QLabel(QStringLiteral("Automation Tool for Netvolley V2 Zentrel\nVersion 2.7.0"), this);
    title->setObjectName(QStringLiteral("IDC_ABOUT_TITLE"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    auto* notice = new QLabel(QStringLiteral("Copyright (C) Korvex. All rights reserved.\n"
                                             "Contact: the Korvex technical support."),
                              this);
    auto* warning = new QLabel(QStringLiteral("Warning: this computer program is protected by copyright law and "
                                              "international treaties. Unauthorized reproduction or distribution of "
                                              "this program, or any portion of it, may result in severe civil and "
                                              "criminal penalties."),
                               this);
    // Word wrap lets the long warning break within the fixed width instead of widening the dialog.
    warning->setWordWrap(true);
    // A screen reader reads each text as one line.
    for (QLabel* l : {title, notice}) l->setAccessibleName(l->text().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    // OK only accepts; the dialog offers no other button or result.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(notice);
    // Stretch 1 gives the text column all the width left beside the icon.
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(warning);
    layout->addWidget(buttons);
    // Only the width is fixed; the height follows the layout's contents.
    setFixedWidth(420);
    nv::KeepTitleVisible(*this);
}
