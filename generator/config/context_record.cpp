/*
 * Defines the live configuration record and its last-saved copy, both zero-initialized.
 */
#include "generator/config/context_record.h"

ContextRecord g_Context{};
ContextRecord g_SavedContext{};
