#include "generator/parameters/help_hook.h"

#include <utility>

namespace {

nv::params::HelpPageHandler& Handler() {
    static nv::params::HelpPageHandler handler;
    return handler;
}

}  // namespace

namespace nv::params {

void SetHelpPageHandler(HelpPageHandler handler) { Handler() = std::move(handler); }

}  // namespace nv::params

int ShowHelpPage(const char* topic) {
    const auto& h = Handler();
    return h ? h(topic) : 0;
}
