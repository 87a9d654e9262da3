/*
 * Reads the help values from the machine's product key. The reader time-out goes into the shared
 * g_AcroReadTimerMs; the other values, and whether the key was found, are returned. A missing key
 * returns the defaults.
 */
#include "generator/settings/help_settings.h"

#include <climits>

#include "platform/settings/settings_store.h"

std::atomic<int32_t> g_AcroReadTimerMs{5000};

HelpSettings ReadHelpSettings(const char* topic) {
    HelpSettings out;
    std::optional<nv::RegKey> key =
        nv::RegKey::Open(nv::RegRoot::LocalMachine, "SOFTWARE\\Korvex\\NetvolleyV2Zentrel", false);
    if (!key) return out;
    out.keyFound = true;
    std::optional<nv::RegValue> timer = key->Query("AcroReadTimer");
    // The bound of 2,147,483 seconds keeps the product in int32 range; 5 gives 5,000 ms. A larger
    // value or a non-DWORD value leaves the previous value.
    if (timer && timer->type == nv::RegType::Dword && timer->dword <= static_cast<uint32_t>(INT32_MAX / 1000))
        g_AcroReadTimerMs.store(static_cast<int32_t>(timer->dword) * 1000);
    std::optional<nv::RegValue> info = key->Query("AcroReadInfo");
    if (info && info->type == nv::RegType::String) out.acroReadInfo = info->text;
    // A null topic skips the page lookup, so page stays absent.
    if (topic) {
        std::optional<nv::RegValue> page = key->Query(topic);
        if (page && page->type == nv::RegType::Dword) out.page = page->dword;
    }
    return out;
}
