#pragma once
// What the accessibility bus tests read the programs with: libatspi, the
// library screen readers read the bus with, from outside the program; and
// the helper programs (a display, a session bus) they start for it.
#include <atspi/atspi.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace nvtest::atspi {

using namespace std::chrono_literals;

template <class Pred>
inline bool WaitFor(Pred done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(100ms);
    return done();
}

// A helper program of the test (Xvfb, the session bus) that prints one line
// on a descriptor it is told of when it is ready; ended when the test leaves.
class Helper {
public:
    // args: the program and its arguments, where "{fd}" stands for the
    // descriptor number it prints its line on.
    bool Start(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        for (std::string& a : args)
            if (auto at = a.find("{fd}"); at != std::string::npos) a.replace(at, 4, std::to_string(fds[1]));
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return false;
        }
        // Its line, within 10 s.
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 10'000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') line_ += c;
        close(fds[0]);
        return !line_.empty();
    }
    ~Helper() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(20ms);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& line() const { return line_; }

private:
    pid_t pid_ = -1;
    std::string line_;
};

inline bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t b = 0, e; b <= dirs.size(); b = e + 1) {
        e = dirs.find(':', b);
        if (e == std::string::npos) e = dirs.size();
        if (access((dirs.substr(b, e - b) + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// The accessibility objects of libatspi, released with their holder.
struct Unref {
    void operator()(void* o) const {
        if (o) g_object_unref(o);
    }
};
using Obj = std::unique_ptr<AtspiAccessible, Unref>;

inline std::string Take(gchar* text) {
    std::string s = text ? text : "";
    g_free(text);
    return s;
}

inline std::string Name(AtspiAccessible* o) {
    return Take(atspi_accessible_get_name(o, nullptr));
}
inline AtspiRole Role(AtspiAccessible* o) {
    return atspi_accessible_get_role(o, nullptr);
}
inline int ChildCount(AtspiAccessible* o) {
    return std::max(0, atspi_accessible_get_child_count(o, nullptr));
}
inline Obj Child(AtspiAccessible* o, int i) {
    return Obj(atspi_accessible_get_child_at_index(o, i, nullptr));
}

// What the text interface gives of the object: its whole text; "(none)"
// when the object has no text interface.
inline std::string ReadText(AtspiAccessible* o) {
    std::unique_ptr<AtspiText, Unref> text(atspi_accessible_get_text_iface(o));
    if (!text) return "(none)";
    return Take(atspi_text_get_text(text.get(), 0, -1, nullptr));
}

// Visits the object and everything below it, depth first; visit returns
// false to stop.
inline bool Walk(AtspiAccessible* o, const std::function<bool(AtspiAccessible*)>& visit) {
    if (!visit(o)) return false;
    for (int i = 0, n = ChildCount(o); i < n; ++i)
        if (Obj c = Child(o, i); c && !Walk(c.get(), visit)) return false;
    return true;
}

inline Obj Find(AtspiAccessible* root, AtspiRole role, const std::string& name) {
    Obj found;
    Walk(root, [&](AtspiAccessible* o) {
        if (Role(o) != role || Name(o) != name) return true;
        found.reset(static_cast<AtspiAccessible*>(g_object_ref(o)));
        return false;
    });
    return found;
}

inline bool Press(AtspiAccessible* o) {
    std::unique_ptr<AtspiAction, Unref> action(atspi_accessible_get_action_iface(o));
    return action && atspi_action_do_action(action.get(), 0, nullptr);
}

inline bool Showing(AtspiAccessible* o) {
    std::unique_ptr<AtspiStateSet, Unref> states(atspi_accessible_get_state_set(o));
    return states && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING);
}

inline bool Has(AtspiAccessible* o, AtspiStateType state) {
    std::unique_ptr<AtspiStateSet, Unref> states(atspi_accessible_get_state_set(o));
    return states && atspi_state_set_contains(states.get(), state);
}

}  // namespace nvtest::atspi
