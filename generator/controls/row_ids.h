#pragma once
// Which connection row (1-16) a control of the connection pages belongs to,
// by its dialog and control identifiers. 0 = not a row control.

namespace nv::controls {

// Dialog templates of the two connection pages and their scenario-mode twins.
inline constexpr int kReceiverPageDialog = 130;
inline constexpr int kReceiverPageScenarioDialog = 230;
inline constexpr int kSenderPageDialog = 132;
inline constexpr int kSenderPageScenarioDialog = 229;

// Number edits of the rows.
int MyEditRow(int dialogId, int ctrlId);
// Address edits of the rows (either page).
int AddressEditRow(int ctrlId);
// Combo boxes of the rows (either page).
int ComboRow(int ctrlId);

// Row background: odd rows light, even rows dark.
inline constexpr unsigned kLightRowColor = 0xF7F7F7;
inline constexpr unsigned kDarkRowColor = 0xE4E4E4;
inline constexpr unsigned RowColor(int row) { return (row % 2) ? kLightRowColor : kDarkRowColor; }

}  // namespace nv::controls
