/*
 * Builds the page for comment lines and for commands without parameters, which shows only a
 * centred notice on a 216 by 139 page.
 */
#include "tool/editor/command/com_no_parameters.h"

#include <QLabel>

#include "tool/resources/editor_ids.h"

CComNoParameters::CComNoParameters(QWidget* host)
    : CParameterPage(host, IDD_COM_NO_PARAMETERS, "IDD_COM_NO_PARAMETERS", 216, 139) {
    auto* text = new QLabel(QStringLiteral("No parameters for this command"), this);
    text->setAlignment(Qt::AlignCenter);
    text->setGeometry(Du().Rect(8, 60, 200, 10));
}
