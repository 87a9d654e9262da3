/*
 * Defines ResultsPane's destructor out of line; it adds nothing beyond the default.
 */
#include "tool/editor/results/results_pane.h"

ResultsPane::~ResultsPane() = default;
