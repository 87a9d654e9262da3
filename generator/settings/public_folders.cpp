// The public folders, in a file of their own: the automation tool defines
// the same three names for its own folders, and a program that links both
// libraries must never take this object only for its other symbols.
#include "generator/settings/app_data.h"

std::string g_PublicDataFolder;
std::string g_AutomationFilesFolder;
std::string g_ContextFilesFolder;
