#pragma once
// The two traffic parameter dialogs as the connection pages open them. The
// traffic parameters part of the program installs the real dialogs; until
// then (and in tests that install nothing) nothing opens.
class QWidget;

class TrafficParameterDialogs {
public:
    virtual ~TrafficParameterDialogs() = default;
    // CParameterUnitary on row (0..15) of the sender (sender true) or
    // receiver part, run modally; true after OK, when the row's generator
    // parameters were replaced.
    virtual bool RunUnitary(int row, bool sender, QWidget* parent) = 0;
    // CParameterAutomatic, run modally.
    virtual void RunAutomatic(QWidget* parent) = 0;
};

// Installs the dialogs (null: none).
void SetTrafficParameterDialogs(TrafficParameterDialogs* dialogs);
TrafficParameterDialogs* CurrentTrafficParameterDialogs();
