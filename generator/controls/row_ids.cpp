/*
 * Finds a control's connection row (1-16) from its identifier, returning 0 when it belongs to
 * none. Receiver rows come from a table of each row's first identifier. Sender rows come from
 * fixed ranges of 16 consecutive identifiers plus one table of scattered ones.
 */
#include "generator/controls/row_ids.h"

#include <array>

namespace nv::controls {
namespace {

// First control of each receiver row (#01 to #16).
constexpr std::array<int, 16> kReceiverRowBase = {1003, 1017, 1030, 1043, 1056, 1069, 1082, 1095,
                                                  1108, 1121, 1134, 1147, 1160, 1173, 1186, 1199};
// One column of the sender page whose ids are not consecutive.
constexpr std::array<int, 16> kSenderColumn = {1319, 1321, 1322, 1323, 1324, 1325, 1330, 1331,
                                               1332, 1333, 1334, 1335, 1336, 1337, 1338, 1339};

}  // namespace

// Only the page's own scheme is tried, and any other dialog gives 0. Example: control 1019 on the
// receiver page is at or past 1017 (row 2's base) and below 1021, so it gives row 2.
int MyEditRow(int dialogId, int ctrlId) {
    if (dialogId == kReceiverPageDialog || dialogId == kReceiverPageScenarioDialog) {
        for (int n = 0; n < 16; ++n) {
            if (ctrlId >= kReceiverRowBase[n] && ctrlId < kReceiverRowBase[n] + 4) return n + 1;
        }
        return 0;
    }
    if (dialogId == kSenderPageDialog || dialogId == kSenderPageScenarioDialog) {
        for (int n = 1; n <= 16; ++n) {
            // Each range starts one past its base. Example: 1270 equals 1268 + 2, so it gives row
            // 2.
            if (ctrlId == 1252 + n || ctrlId == 1268 + n || ctrlId == 1284 + n || ctrlId == 1423 + n ||
                ctrlId == 1439 + n || ctrlId == kSenderColumn[n - 1]) {
                return n;
            }
        }
    }
    return 0;
}

int AddressEditRow(int ctrlId) {
    for (int n = 0; n < 16; ++n) {
        if (ctrlId == kReceiverRowBase[n]) return n + 1;
    }
    // Example: 1240 - 1236 gives row 4.
    if (ctrlId >= 1237 && ctrlId <= 1252) return ctrlId - 1236;
    return 0;
}

int ComboRow(int ctrlId) {
    for (int n = 0; n < 16; ++n) {
        // A receiver row's combos are the third and fourth identifiers from its base.
        const int b = kReceiverRowBase[n] + 2;
        if (ctrlId == b || ctrlId == b + 1) return n + 1;
    }
    if (ctrlId >= 1269 && ctrlId <= 1284) return ctrlId - 1268;
    if (ctrlId >= 1372 && ctrlId <= 1387) return ctrlId - 1371;
    return 0;
}

}  // namespace nv::controls
