#include "generator/shell/settings/settings_values.h"

// The loader is completed together with the settings store.
void LoadGeneratorSettings(GeneratorAppSettings&, const std::string&) {}
void SaveStartingModeChoice() {}
