/*
 * Holds the tool's global settings and the application-object pointer, which each constructor sets
 * and a destructor clears only while it still points to that object.
 */
#include "tool/editor/automaton_app_data.h"

namespace {
CAutomatonAppData* g_TheApp = nullptr;
}

std::atomic<uint8_t> g_UseLocalTime{0};
std::atomic<uint8_t> g_UsedUnit{0};
std::string g_PublicDataFolder;
std::string g_ContextFilesFolder;
std::string g_AutomationFilesFolder;
int32_t g_ScenarioCounter = 0;

CAutomatonAppData::CAutomatonAppData() { g_TheApp = this; }

CAutomatonAppData::~CAutomatonAppData() {
    if (g_TheApp == this) g_TheApp = nullptr;
}

CAutomatonAppData* TheAutomatonApp() { return g_TheApp; }
