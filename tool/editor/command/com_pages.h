#pragma once
// The parameter pages of the simple commands: comments and commands without
// parameters, REPEAT, SET SPECIFIC PARAMETERS, LAUNCH EXTERNAL APPLICATION,
// LOAD CONTEXT and STOP CONNECTION(S).
#include "tool/editor/command/com_ip_extra.h"
#include "tool/editor/command/com_load_context.h"
#include "tool/editor/command/com_no_parameters.h"
#include "tool/editor/command/com_repeat.h"
#include "tool/editor/command/com_set_delay.h"
#include "tool/editor/command/com_stop_cnx.h"
#include "tool/editor/command/com_start_cnx.h"
#include "tool/editor/command/com_set_cnx.h"
#include "tool/editor/command/com_select_interface.h"
#include "tool/editor/command/com_reg_stats.h"
#include "tool/editor/command/com_select_columns.h"
#include "tool/editor/command/com_wait.h"
