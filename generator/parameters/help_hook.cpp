/*
 * Keeps the help handler in a function-local static; with no handler set, ShowHelpPage returns 0.
 */
#include "generator/parameters/help_hook.h"

#include <utility>

namespace nv::params {

namespace {

HelpPageHandler& Handler() {
    static HelpPageHandler handler;
    return handler;
}

}  // namespace

void SetHelpPageHandler(HelpPageHandler handler) { Handler() = std::move(handler); }

int ShowHelpPage(const char* topic) {
    const auto& h = Handler();
    return h ? h(topic) : 0;
}

}  // namespace nv::params
