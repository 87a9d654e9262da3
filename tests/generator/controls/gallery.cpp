/*
 * Builds a grid window with one row per control family. The rows hold a tab strip, skin buttons,
 * number fields, mode radios with banded combos, a numeric input with an autocomplete address
 * edit, a framed picture group, and two statistics lists. Every widget is parented to the gallery
 * or one of its children, so Qt deletes them with it. Picture() then adds the address edit's
 * suggestion list, which the plain grab misses.
 */
#include "gallery.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "generator/controls/ac_edit.h"
#include "generator/controls/app_state.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/control_id.h"
#include "generator/controls/group_box.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/painted_statics.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"

namespace nvtest {

namespace {
// The label is owned by `parent` and placed by the caller.
QLabel* Caption(const char* text, QWidget* parent) { return new QLabel(QString::fromLatin1(text), parent); }
}  // namespace

ControlsGallery::ControlsGallery() {
    setWindowTitle(QStringLiteral("Controls"));
    nv::SetCtrlId(this, 132);  // laid out like the sender parameters page
    auto* grid = new QGridLayout(this);
    int row = 0;

    // Set on the class before the tab control below is constructed.
    CEnTabCtrl::SetCustomLook(true, 23);
    auto* tabs = new CEnTabCtrl(this);
    tabs->PreSubclassWindow();
    for (const char* t : {"Sender - Parameters", "Sender - Traffic + Statistics", "Receiver - Traffic + Statistics",
                          "Throughput Graphics"})
        tabs->addTab(QString::fromLatin1(t));
    tabs->SetBackColor(0xA08000);
    tabs->SetDrawMode(2);
    tabs->setCurrentIndex(1);
    grid->addWidget(tabs, row++, 0, 1, 4);

    grid->addWidget(Caption("Skin buttons", this), row, 0);
    auto* start = new CxSkinButton(QStringLiteral("Start #01"), this);
    start->SetFaceColor(0xFCFCF8);
    start->SetTextColor(0x800000);
    auto* stopAll = new CxSkinButton(QStringLiteral("Stop All\nConnections"), this);
    // Kept disabled so the row also shows the disabled drawing.
    auto* disabled = new CxSkinButton(QStringLiteral("Start #02"), this);
    disabled->setEnabled(false);
    for (auto* b : {start, stopAll, disabled}) b->setMinimumSize(100, 40);
    grid->addWidget(start, row, 1);
    grid->addWidget(stopAll, row, 2);
    grid->addWidget(disabled, row++, 3);

    grid->addWidget(Caption("Number fields", this), row, 0);
    auto* port = new CMyEdit(this);
    nv::SetCtrlId(port, 1269);  // row #01
    port->setText(QStringLiteral("5001"));
    auto* row2 = new CMyEdit(this);
    nv::SetCtrlId(row2, 1270);  // row #02
    row2->setText(QStringLiteral("1024"));
    // 70000 lies above m_fMax for an integer field, so CheckRange takes its refusal path and the
    // field shows that state in the picture.
    auto* refused = new CMyEdit(this);
    refused->m_bBeepAndRed = 1;
    refused->m_fMin = 1;
    refused->m_fMax = 65535;
    refused->m_bIntegerField = 1;
    refused->setText(QStringLiteral("70000"));
    // A do-nothing beep is installed only for this call, and an empty function is handed back
    // right after, so building the gallery makes no sound.
    CMyEdit::SetBeep([] {});
    refused->CheckRange(0);
    CMyEdit::SetBeep({});
    grid->addWidget(port, row, 1);
    grid->addWidget(row2, row, 2);
    grid->addWidget(refused, row++, 3);

    grid->addWidget(Caption("Mode radios, combo boxes", this), row, 0);
    auto* unitary = new CMyButton(QStringLiteral("Unitary Mode"), this);
    nv::SetCtrlId(unitary, CMyButton::kUnitaryModeId);
    // The unitary radio is checked; the test installs a unitary-mode source that returns true.
    unitary->setChecked(true);
    auto* automatic = new CMyButton(QStringLiteral("Automatic Mode"), this);
    nv::SetCtrlId(automatic, CMyButton::kAutomaticModeId);
    auto* combos = new QWidget(this);
    auto* comboLayout = new QVBoxLayout(combos);
    comboLayout->setContentsMargins(0, 0, 0, 0);
    // Two adjacent ids; in the combo test's table 1269 falls in row 1.
    for (int id : {1269, 1270}) {
        auto* c = new CMyComboBox(combos);
        nv::SetCtrlId(c, id);
        c->addItems({QStringLiteral("UDP"), QStringLiteral("TCP"), QStringLiteral("ICMP")});
        comboLayout->addWidget(c);
    }
    grid->addWidget(unitary, row, 1);
    grid->addWidget(automatic, row, 2);
    grid->addWidget(combos, row++, 3);

    grid->addWidget(Caption("Numeric input, address", this), row, 0);
    auto* input = new CInput(this);
    input->m_bReal = 1;
    input->setText(QStringLiteral("0.75"));
    grid->addWidget(input, row, 1);
    // Entries for the address edit's suggestions, kept as a member because Init below receives a
    // pointer to it.
    history_ = {QStringLiteral("192.168.1.2"), QStringLiteral("ANY_ADDRESS"), QStringLiteral("10.0.0.1"),
                QStringLiteral("10.1.2.3"), QStringLiteral("fe80::1")};
    addressEdit = new CACEdit(this);
    nv::SetCtrlId(addressEdit, 1237);
    addressEdit->Init(&history_);
    addressEdit->SetMode(16);
    grid->addWidget(addressEdit, row++, 2, 1, 2);

    auto* box = new CSxGroupBox(QStringLiteral("Pictures"), this);
    box->PreSubclassWindow();
    box->SetAlignment(CSxGroupBox::kAlignCenter);
    box->SetBorderColors(0x808000, 0x808000, false);
    box->SetCaptionColors(0x800000, 0, false);
    auto* boxLayout = new QGridLayout(box);
    boxLayout->setContentsMargins(12, 24, 12, 12);
    auto* arrowBlack = new CArrow(box);
    auto* arrowWhite = new CArrow(box);
    // The white arrow gets a filled 0x404040 background so it stands out against the window.
    arrowWhite->m_bWhite = 1;
    arrowWhite->setAutoFillBackground(true);
    QPalette dark = arrowWhite->palette();
    dark.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    arrowWhite->setPalette(dark);
    for (auto* a : {arrowBlack, arrowWhite}) a->setFixedSize(14, 16);
    auto* brace = new CMetafile(box);
    brace->setFixedSize(20, 150);
    // The drawing rectangle is set to the same 20x150 as the fixed size.
    brace->m_rcWindow = QRect(0, 0, 20, 150);
    auto* picture = new CEnhMetaFileCtrl(box);
    picture->setFixedSize(360, 144);
    picture->LoadEmfResource(264);
    boxLayout->addWidget(arrowBlack, 0, 0);
    boxLayout->addWidget(arrowWhite, 1, 0);
    boxLayout->addWidget(brace, 0, 1, 2, 1);
    boxLayout->addWidget(picture, 0, 2, 2, 1);
    grid->addWidget(box, row++, 0, 1, 4);

    // The statistics lists draw the records and rows as they are.
    grid->addWidget(Caption("Statistics lists", this), row, 0);
    auto* addresses = new CMyListCtrl2(this);
    // The addresses list is filled by UpdateRows, while the figures list below is filled by
    // UpdateColumns.
    addresses->setFixedSize(220, 16 * 12);
    addresses->UpdateRows();
    auto* figures = new CMyListCtrl(this);
    figures->setFixedSize(420, 16 * 12);
    figures->UpdateColumns();
    grid->addWidget(addresses, row, 1);
    grid->addWidget(figures, row++, 2, 1, 2);
}

// The window is grabbed as RGB32, so the list's image can be painted on it.
QImage ControlsGallery::Picture() {
    QImage img = grab().toImage().convertToFormat(QImage::Format_RGB32);
    CACListWnd& list = addressEdit->m_SuggestionList;
    // The suggestion list is a separate window, absent from grab(). Its origin is mapped from
    // screen to gallery coordinates and its own grab is painted there.
    if (list.isVisible()) {
        QPainter p(&img);
        p.drawImage(mapFromGlobal(list.mapToGlobal(QPoint(0, 0))), list.grab().toImage());
    }
    return img;
}

}  // namespace nvtest
