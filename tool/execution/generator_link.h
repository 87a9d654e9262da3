#pragma once
// The automation tool's link with the traffic generator on this computer:
// where its program is ("NVV2Path"), whether it runs (its instance marker),
// starting it, registering the tool's main window with it, the readiness
// check before a run and the readiness wait, the keep-alive calls during a
// run, and the watchdog that keeps the registration alive.
//
// Every run has an AutomationClient of its own (its binding); the watchdog
// has another, so releasing one never drops a call made through the other.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nv {

class AutomationClient;
class RunControl;

// The generator version this tool drives.
inline constexpr int32_t kAcceptedGeneratorVersion = 0x20700000;

// Readiness codes of CheckGeneratorReady.
enum GeneratorReadiness : int32_t {
    READY_TO_RUN = 0,
    READY_OTHER_VERSION = 2,
    READY_NOT_YET = 3,
    READY_CNX_ACTIVE = 4,
    READY_DOWNLOADING = 5,
};

// Marker of a running generator, and the one of each generator process.
inline constexpr const char* kGeneratorRunningMarker = "NVV2Zentrelnamedpipe";
std::string GeneratorProcessMarker(uint32_t pid);

// "NVV2Path": the user's Settings key first, then the machine's product
// key; empty when neither holds a non-empty value.
std::string ReadGeneratorPath();

// Where the generator's program is: "NVV2Path"; where it was never recorded
// (settings that the generator could not write), the program beside this
// tool's own (when this program is Aut_NVV2), else the program of the generator of this user that runs now
// (its instance marker answers). Empty when none is found.
std::string LocateGeneratorProgram();
// The generator of this user that runs now: the process id and program of
// each process of the generator's name whose instance marker answers.
struct RunningGenerator {
    uint32_t pid = 0;
    std::string program;
};
std::vector<RunningGenerator> RunningGenerators();

// The refusal of a run that finds no generator.
inline constexpr const char* kCantFindGeneratorText =
    "Automation can't find The NetvolleyV2 Zentrel software on your computer. Please verify that this software is "
    "installed.";
// That refusal, and, when the generator's place was never recorded because
// the settings file cannot be written, that cause and what to do.
std::string CantFindGeneratorText();

// The text of message 61246 for an RPC error code at a local time (fields
// that cannot be had are -1).
std::string RpcErrorText(int32_t code, std::time_t now);
// The text of message 61247 for the port and the last exception code.
std::string ReadinessTimeoutText(int32_t port, int32_t lastException);

// Why no generator of this user can ever answer on 127.0.0.1:port, when that
// can be told: this computer has no address 127.0.0.1, a connection to it
// cannot leave (the loopback interface is down), or the port is held by a
// program of another user. Empty otherwise (nothing listens yet, or the
// listener is ours).
std::string UnreachableText(int32_t port);

// When no generator runs and the settings put it in the multiple-instance
// mode (in which it serves no automation port), why a run cannot start and
// what to do; empty otherwise.
std::string MultipleInstanceText();

class GeneratorLink {
public:
    // port: the generator's automation port ("RPCPort"); generatorWindow:
    // the generator's process id as it last answered a registration.
    GeneratorLink(const std::atomic<int32_t>& port, std::atomic<uint32_t>& generatorWindow);
    ~GeneratorLink();  // stops the watchdog
    GeneratorLink(const GeneratorLink&) = delete;
    GeneratorLink& operator=(const GeneratorLink&) = delete;

    // The tool's main window as it registers it (its process id; 0 without
    // a main window).
    std::atomic<uint32_t> OwnWindow{0};

    // True when the path is valid (checkPathOnly), or the generator runs,
    // or it was started (start).
    bool FindOrStartGenerator(bool start, bool checkPathOnly);
    // The process id of the generator that FindOrStartGenerator started last
    // and that nobody took yet (0: none); taking it clears it.
    uint32_t TakeStartedGenerator() { return startedPid_.exchange(0); }
    // Ends a generator this tool started (a run that gives up on it leaves
    // nothing behind): asks it to end, and ends it by force when it is still
    // there after a few seconds. Only that very program of this user is hit.
    void EndStartedGenerator(uint32_t pid) const;
    // The path read last.
    std::string GeneratorPath() const;

    // Points client at the generator's port; false (traced) when the port
    // makes no binding.
    bool Bind(AutomationClient& client) const;
    // Lets go of client's connections.
    static void Unbind(AutomationClient& client);

    // RegisterAutomationWindow(own window, 1) through client; its answer
    // becomes the generator's window. Failures are silent.
    void Register(AutomationClient& client);
    // RegisterAutomationWindow(own window, 0) through a binding of its own.
    void Unregister();

    // Binds client and asks the version and the readiness, then registers.
    // Returns a GeneratorReadiness code (any other answer of the generator
    // is passed on).
    int32_t CheckGeneratorReady(AutomationClient& client);

    // Polls the readiness every pollMs until it is 0, limitMs have passed or
    // keepWaiting() turns false. Gives back the time waited and the last
    // RPC failure code (0 when none).
    // A wait on a generator that can never answer (UnreachableText) ends at
    // once with that text.
    struct WaitOutcome {
        int64_t ElapsedMs = 0;
        int32_t LastException = 0;
        bool Ready = false;
        std::string Unreachable;
    };
    WaitOutcome WaitGeneratorReady(AutomationClient& client, RunControl& run,
                                   const std::function<bool()>& keepWaiting) const;
    int64_t ReadinessLimitMs = 300000;
    int ReadinessPollMs = 200;

    // Takes the generator out of scenario mode through client
    // (PrepareNVV2ForExecution(0, stopped)). With retry, a call that the
    // generator did not answer is made again once the generator answers a
    // keep-alive call, every LeaveRetryPollMs, until it goes through,
    // LeaveRetryLimitMs have passed or stop is set. Returns 0 when the
    // generator left scenario mode or no longer runs, else the status of the
    // last call.
    int32_t LeaveScenarioMode(AutomationClient& client, int32_t stopped, bool retry,
                              const std::atomic<bool>& stop);
    int64_t LeaveRetryLimitMs = 300000;
    int LeaveRetryPollMs = 500;

    // The keep-alive loop of a run: PoolServer every second while the run
    // goes on; ends at the first failure.
    static void KeepAlive(AutomationClient& client, RunControl& run, const std::function<bool()>& keepGoing);

    // The watchdog: every 500 ms, when the generator runs, registers the
    // main window through the watchdog's own binding.
    void StartWatchdog();
    void StopWatchdog();
    int WatchdogPeriodMs = 500;

private:
    void WatchdogLoop();

    const std::atomic<int32_t>& port_;
    std::atomic<uint32_t>& generatorWindow_;
    mutable std::mutex pathMutex_;
    std::string path_;
    std::string startedExe_;  // the program started last (pathMutex_)
    std::atomic<uint32_t> startedPid_{0};

    std::mutex watchdogMutex_;
    std::condition_variable watchdogWake_;
    bool watchdogStop_ = false;
    std::thread watchdog_;
    AutomationClient* watchdogClient_ = nullptr;  // while the watchdog runs
};

}  // namespace nv
