#pragma once
// Puts the two traffic parameter dialogs behind the connection pages'
// "Parameters #NN", "[P]" and "Param." buttons (TrafficParameterDialogs).
class QWidget;

namespace nv::params {

void InstallTrafficParameterDialogs();

// The pages' entries, run modally: true after OK.
bool OpenUnitaryParameters(int row, bool sender, QWidget* parent);
bool OpenAutomaticParameters(QWidget* parent);

}  // namespace nv::params
