#pragma once
// "Netvolley V2 Zentrel - Forewarnings" (dialog 154): remarks on the limits
// of the measurements, with an OK button only.
#include "generator/shell/assistant/assistant_parts.h"

class CForeWarnings : public nv::assistant::UnitDialog {
    Q_OBJECT
public:
    explicit CForeWarnings(QWidget* parent = nullptr);
};
