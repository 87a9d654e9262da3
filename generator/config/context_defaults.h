#pragma once
// Default values of the configuration record.
#include "generator/config/context_record.h"

namespace nv {

// Fills the whole record with the defaults: all bytes zero first (padding and
// reserved areas included), then every default field. No other state is touched.
void FillContextDefaults(ContextRecord& ctx);

// The default traffic description of a row.
void FillGeneratorDefaults(GeneratorParameters& g);

// Resets only the sender part (rows, export block, visible columns, "Clear on
// Stop") or only the receiver part (rows, export block, visible columns) of a
// record; the receiver rows take the current traffic descriptions of the
// sender rows. Nothing else changes.
void ResetContextPart(ContextRecord& ctx, bool senderPart);

}  // namespace nv

// Builds the default record in g_Context, then lets the context host put the
// statistics area, the receiving flag and the file-download stop request back
// to their initial state (ContextHost::OnContextDefaults).
void SetContextDefaults();

// Resets one part of g_Context (File New while a scenario runs).
void ResetContextPart(bool senderPart);
