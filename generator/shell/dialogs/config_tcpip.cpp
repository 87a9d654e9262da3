/*
 * Builds the dialog as three coloured groups stacked top to bottom (receive window, SACK, warning)
 * above an OK/Cancel row, then puts every choice in a fixed, greyed state, so the window only
 * shows values and stores nothing. OK and Cancel both just close it. Last, the numeric ids are
 * attached to the object names given while building, and the width is fitted once every child is
 * in place.
 */
#include "generator/shell/dialogs/config_tcpip.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "generator/controls/control_id.h"
#include "generator/controls/dialog_parts.h"
#include "generator/controls/group_box.h"
#include "generator/controls/my_edit.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/qtext.h"

namespace {

// COLORREF values for the helpers' frame and text colours: the two group frames, the warning text,
// the check box labels and the warning frame.
constexpr nv::COLORREF kNavy = 0x800000;
constexpr nv::COLORREF kRed = 0x0000FF;
constexpr nv::COLORREF kLabel = 0x404080;
constexpr nv::COLORREF kWarningFrame = 0x3F3FB6;

}  // namespace

CConfigTcpip::CConfigTcpip(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_CONFIG_TCPIP");
    setWindowTitle("Netvolley V2 Zentrel - Microsoft Stack Parameters");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* outer = new QVBoxLayout(this);

    auto* window = nv::controls::ColouredGroup("IDC_GROUP_WINDOW", "TCP Receive Window Size Parameter", kNavy, true, this);
    auto* windowGrid = new QGridLayout(window);
    // Row 0 and row 1 span both grid columns, so the explanatory text runs across the check box
    // column and the edit column.
    windowGrid->addWidget(
        nv::controls::WrappedText("The TCP Receive Window specifies the number of bytes an application can transmit without receiving any "
             "acknowledgment. If this option is disabled, the TCP/IP Stack uses the default value provided with the "
             "operating system.",
             window),
        0, 0, 1, 2);
    windowGrid->addWidget(
        nv::controls::WrappedText("Usually a large TCP Receive Window improves performance over high-delay or high-bandwidth networks.",
             window),
        1, 0, 1, 2);
    // The check box label comes from string 220 of the string table, converted from code page
    // 1252.
    windowOption_ = new QCheckBox(nv::FromCp1252(LoadStringText(220)), window);
    windowOption_->setObjectName("IDC_WINDOW_OPTION");
    nv::controls::SetTextColour(windowOption_, kLabel);
    windowSize_ = new CMyEdit(window);
    windowSize_->setObjectName("IDC_WINDOW_SIZE");
    // The edit accepts only whole numbers from 1024 to 1073741823 and beeps and turns red
    // otherwise. The length limit of 10 matches the ten digits of that maximum.
    windowSize_->m_bFilterOn = 1;
    windowSize_->m_bKeyFilter = 1;
    windowSize_->m_bIntegerField = 1;
    windowSize_->m_bBeepAndRed = 1;
    windowSize_->m_fMin = 1024;
    windowSize_->m_nIntMax = 1073741823;
    windowSize_->setMaxLength(10);
    windowGrid->addWidget(windowOption_, 2, 0);
    windowGrid->addWidget(windowSize_, 2, 1);
    // Rows 2 and 3: the check box and the size field share row 2, and the note below spans both
    // columns again.
    windowGrid->addWidget(nv::controls::WrappedText("Note: On Windows 2000 and Windows XP, you can specify a TCP Receive Window Size larger "
                               "than 64KB (as specified in RFC 1323).",
                               window),
                          3, 0, 1, 2);
    outer->addWidget(window);

    auto* sackGroup =
        nv::controls::ColouredGroup("IDC_GROUP_SACK", "TCP Selective Acknowledgements (SACK, as specified in RFC 2018)", kNavy, true, this);
    auto* sackBox = new QVBoxLayout(sackGroup);
    sackBox->addWidget(nv::controls::WrappedText("The Selective Acknowledgement (SACK) is important for a large TCP Receive Window Size. ",
                            sackGroup));
    sackBox->addWidget(nv::controls::WrappedText("Without SACK, TCP can acknowledge the latest sequence number of contiguous data received, "
                            "or the left edge of the receive window only.",
                            sackGroup));
    sackBox->addWidget(nv::controls::WrappedText("When SACK option is enabled, TCP continues to use the ACK number to acknowledge the left "
                            "edge of the receive window, but it can also acknowledge other non-contiguous blocks of "
                            "received data individually.",
                            sackGroup));
    sack_ = new QCheckBox("Enable TCP Selective Acknowledgements (SACK)", sackGroup);
    sack_->setObjectName("IDC_SACK");
    nv::controls::SetTextColour(sack_, kLabel);
    sackBox->addWidget(sack_);
    outer->addWidget(sackGroup);

    auto* warning = nv::controls::ColouredGroup("IDC_GROUP_WARNING", "WARNING", kWarningFrame, true, this);
    // The warning group's own text and the warning paragraph are both given the red colour, apart
    // from its frame colour.
    nv::controls::SetTextColour(warning, kRed);
    auto* warningBox = new QVBoxLayout(warning);
    auto* warningText = nv::controls::WrappedText("These values are saved in the Registry. They influence all applications using the TCP/IP "
                             "stack (ftp, web browser, mail application, etc...).\nIf you modify these values, you "
                             "should restart your PC.",
                             warning);
    warningText->setObjectName("IDC_WARNING_TEXT");
    nv::controls::SetTextColour(warningText, kRed);
    warningBox->addWidget(warningText);
    outer->addWidget(warning);

    // OkCancelRow fills in both button pointers. The connects must come after it, because both
    // pointers are null until then.
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    outer->addLayout(nv::controls::OkCancelRow(this, &ok, &cancel));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The system's stack is not ours to change: the option off, the size
    // empty, SACK on (the kernel's default), all three greyed.
    windowOption_->setChecked(false);
    // The size field is greyed and emptied so that no value is shown, and the check box that would
    // enable it is greyed too.
    windowSize_->EnableWindow(false);
    windowSize_->setText(QString());
    windowOption_->setEnabled(false);
    // SACK shows as checked but cannot be changed.
    sack_->setChecked(true);
    sack_->setEnabled(false);
    // Cancel gets the first focus because nothing in the dialog can be edited.
    cancel->setFocus();
    nv::SetCtrlId(this, IDD);
    // Each pair ties an object name given above to its numeric id. A name spelled differently from
    // its setObjectName string would not be matched to the control.
    nv::AttachCtrlIds(this, {{"IDC_WINDOW_OPTION", IDC_WINDOW_OPTION},
                                       {"IDC_WINDOW_SIZE", IDC_WINDOW_SIZE},
                                       {"IDC_SACK", IDC_SACK},
                                       {"IDC_GROUP_WINDOW", IDC_GROUP_WINDOW},
                                       {"IDC_GROUP_SACK", IDC_GROUP_SACK},
                                       {"IDC_GROUP_WARNING", IDC_GROUP_WARNING},
                                       {"IDC_WARNING_TEXT", IDC_WARNING_TEXT},
                                       {"IDOK", IDOK},
                                       {"IDCANCEL", IDCANCEL}});
    nv::FitToWidth(this, 560);
}
