/*
 * Connects the connection pages to the two parameter dialogs. InstallTrafficParameterDialogs
 * registers one static Dialogs object, whose calls go through OpenUnitaryParameters and
 * OpenAutomaticParameters. The unitary dialog runs through a replaceable runner held in a
 * function-local static.
 */
#include "generator/parameters/traffic_dialogs_install.h"

#include "generator/pages/connection/traffic_dialogs.h"
#include "generator/parameters/parameter_automatic.h"
#include "generator/parameters/parameter_unitary.h"
#include "generator/resources/resource_ids.h"

namespace nv::params {

namespace {

UnitaryRunner& Runner() {
    static UnitaryRunner runner;
    return runner;
}

}  // namespace

void SetUnitaryRunner(UnitaryRunner runner) { Runner() = std::move(runner); }

bool OpenUnitaryParameters(int row, bool sender, QWidget* parent) {
    // A row outside 0..kCnxCount-1 returns false before any dialog is built.
    if (row < 0 || row >= nv::kCnxCount) return false;
    CParameterUnitary dlg(row, sender, parent);
    // An empty runner falls back to exec(), which is the case until SetUnitaryRunner stores a
    // non-empty one.
    return (Runner() ? Runner()(dlg) : dlg.exec()) == IDOK;
}

bool OpenAutomaticParameters(QWidget* parent) {
    CParameterAutomatic dlg(parent);
    return dlg.exec() == IDOK;
}

namespace {

class Dialogs : public TrafficParameterDialogs {
public:
    bool RunUnitary(int row, bool sender, QWidget* parent) override { return OpenUnitaryParameters(row, sender, parent); }
    void RunAutomatic(QWidget* parent) override { OpenAutomaticParameters(parent); }
};

}  // namespace

void InstallTrafficParameterDialogs() {
    static Dialogs dialogs;
    SetTrafficParameterDialogs(&dialogs);
}

}  // namespace nv::params
