#pragma once
// Message boxes of the tool: no owner window, the program's title, and none
// at all while a command line is being processed: the default answer is
// taken then, and the text goes to the trace and the event log, where
// somebody can still read it.
#include <QString>
#include <string>

#include "platform/ui/message_sink.h"

// A string of the table as a QString.
QString ToolText(int id);
// A string of the table used as a printf format with one text argument
// (file-system form, shown as the table's bytes show it).
QString ToolTextWith(int id, const std::string& arg);

nv::MessageAnswer ToolMessage(const QString& text, nv::MessageIcon icon,
                              nv::MessageButtons buttons = nv::MessageButtons::Ok);

// Shows request, or in command-line mode writes its text to the trace and
// the event log and gives the default answer.
nv::MessageAnswer ToolMessage(const nv::MessageRequest& request);
