#pragma once
// Puts the two traffic parameter dialogs behind the connection pages'
// "Parameters #NN", "[P]" and "Param." buttons (TrafficParameterDialogs).
#include <functional>

class CParameterUnitary;
class QWidget;

namespace nv::params {

void InstallTrafficParameterDialogs();

// The pages' entries, run modally: true after OK.
bool OpenUnitaryParameters(int row, bool sender, QWidget* parent);
bool OpenAutomaticParameters(QWidget* parent);

// Runs the set-up dialog of OpenUnitaryParameters and returns IDOK or
// IDCANCEL. Null: exec(). Tests drive the dialog without a nested event loop.
using UnitaryRunner = std::function<int(CParameterUnitary& dialog)>;
void SetUnitaryRunner(UnitaryRunner runner);

}  // namespace nv::params
