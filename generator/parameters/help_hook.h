#pragma once
// The help pages of the parameter dialogs. The application shell sets the
// handler that shows the user guide at a topic (its ShowHelpPage); without
// one nothing is shown.
#include <functional>

namespace nv::params {

using HelpPageHandler = std::function<int(const char* topic)>;
void SetHelpPageHandler(HelpPageHandler handler);

// Shows the help topic ("HELP-EDIT-LAWS-UNITARY-VOLUME" ...); 0 on success or
// when no handler is set, else the handler's error code.
int ShowHelpPage(const char* topic);

}  // namespace nv::params
