/*
 * Gives ResultsPane's virtual destructor one out-of-line definition.
 */
#include "tool/editor/results_pane.h"

ResultsPane::~ResultsPane() = default;
