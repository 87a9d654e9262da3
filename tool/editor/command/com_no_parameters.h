#pragma once
// The page of comment lines and of every command without parameters.
#include "tool/editor/command/parameter_page.h"

class CComNoParameters : public CParameterPage {
    Q_OBJECT
public:
    explicit CComNoParameters(QWidget* host);
    bool HasParameters() const override { return false; }
};
