#include "common/automation/command_message.h"

// The records are plain data; this unit checks that the header stands alone.
