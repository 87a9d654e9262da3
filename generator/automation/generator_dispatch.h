#pragma once
// The traffic generator's answers to the automation tool: the control
// procedures (version, readiness, entering and leaving scenario mode,
// keep-alive, window registration) and the execution of the sender and
// receiver command lines on the live context and pages.
//
// Procedures run on the server's threads. Everything that touches the
// context, the pages or the menus runs through the invoker (the GUI thread,
// blocking), one job at a time; the waits (end of start-up, the stop polls)
// stay on the calling thread between such jobs and end at Shutdown.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "generator/automation/automation_dispatch.h"
#include "generator/automation/automation_host.h"
#include "generator/automation/command_decode.h"

struct InterfaceSelection;

namespace nv {

class GeneratorDispatch : public AutomationDispatch {
public:
    // Runs a job where the pages live and waits for it; false when it could
    // not run (the GUI has ended). The default runs it on the calling thread
    // under one lock.
    using Invoker = std::function<bool(const std::function<void()>&)>;

    explicit GeneratorDispatch(AutomationHost& host, Invoker invoker = nullptr);
    ~GeneratorDispatch() override;

    int32_t ExecuteSenderCommand(const CommandMessage& message, CommandResult& result) override;
    int32_t ExecuteReceiverCommand(const CommandMessage& message, CommandResult& result) override;
    int32_t IsNVV2ReadyToExecuteScenario() override;
    int32_t PrepareNVV2ForExecution(int32_t start, int32_t stopped) override;
    int32_t PoolServer() override;
    std::intptr_t RegisterAutomationWindow(std::intptr_t window, int32_t reg) override;
    int32_t VersionOfNVV2() override;

    // Ends every wait at once; later procedures wait for nothing.
    void Shutdown() override;

    // Marks of the last commands, listed by the result texts.
    const std::array<int32_t, 16>& SenderCnxStatus() const { return g_SenderCnxStatus; }
    const std::array<uint8_t, 16>& ReceiverCnxStatus() const { return g_ReceiverCnxStatus; }

    // The longest wait between two looks at the rows when no row changed
    // (a first packet is not announced; tests shorten it).
    void SetPollPeriodMs(int ms) { pollMs_ = ms; }
    // The bound of SET AND START's wait for its rows' first packets (tests
    // whose rows never send shorten it).
    void SetFirstPacketWaitMs(int ms) { firstPacketWaitMs_ = ms; }

private:
    void DisableMenu(bool enable);
    // Out of scenario mode the generator serves downloads again: starts the
    // file-download listener that the readiness check ended.
    void ResumeFileReceiving();
    bool Gui(const std::function<void()>& job);
    // Looks at done() through the invoker at once, again at each change of a
    // sender row and at the latest every poll period, until it is true or
    // the dispatch shuts down.
    void WaitUntil(const std::function<bool()>& done);

    // Sender commands.
    int32_t SenderLoadContext(const LoadContextValues& v);
    int32_t SenderSelectInterface(const SelectInterfaceValues& v);
    int32_t SetAndStartCnx(const StartCnxValues& v);
    // RES_OK, or RES_VOLUME_HELD when the volume was held to the largest count.
    int32_t SetSenderCnx(int i, const StartCnxValues& v);
    int32_t StartOneCnx(int i, const StartCnxValues& v, bool& addressInvalid);
    void WaitForFailedStarts();
    int32_t WaitForFirstPackets();
    int32_t EnableSenderExport();
    int32_t StopAllCnx();
    int32_t StopCnx(const StopCnxValues& v);
    int32_t DisableSenderExport();

    // Receiver commands.
    int32_t ReceiverLoadContext(const LoadContextValues& v);
    int32_t ReceiverSelectInterface(const SelectInterfaceValues& v);
    int32_t SetCnxCommand(const SetCnxValues& v);
    int32_t SetCnx(int i, const SetCnxValues& v);
    // The receiver page takes row i from the context and judges its address.
    void ReceiverRowChanged(int i);
    int32_t StartReceiver();
    int32_t EnableReceiverExport();
    int32_t StopReceiver();
    int32_t DisableReceiverExport();

    // Both parts.
    int32_t LoadContext(const LoadContextValues& v, bool sender);
    int32_t SelectInterfaceOnCnx(int i, const SelectInterfaceValues& v, bool sender);
    int32_t SelectColumns(bool sender, const SelectColumnsValues& v);
    int32_t SetDelayRS(const SetDelayValues& v);
    // Row i of a part after its line was applied: when its address is too
    // long or the page refuses it, the row is marked with the reason in words
    // and, when the line gave that address, takes back the one it had before
    // (earlier) with the line's other values. True when refused.
    bool RefuseAddress(bool sender, int i, const std::string& lineAddress, bool tooLong,
                       const std::string& earlier);
    int32_t SetStatsParam(bool sender, const RegisterStatisticsValues& v);
    // maxFileSize: the size a refused REGISTER STATISTICS gave.
    void BuildCommandResult(CommandResult& result, int32_t value, int32_t maxFileSize = 0);

    AutomationHost& host_;
    Invoker invoker_;
    std::recursive_mutex inlineLock_;
    std::atomic<bool> shutdown_{false};
    std::atomic<int> pollMs_{500};
    std::atomic<int> firstPacketWaitMs_{20'000};
    // Rows of the current SET AND START that failed their start for their
    // packet sizes or a missing delay law: the answer waits until they are
    // idle again.
    std::array<bool, 16> refusedAtStart_{};
    // Rows of the current SET AND START that the engine started: the answer
    // waits for their first packet (an echo row's first request) or their
    // failure (a name that does not resolve, a destination the system cannot
    // reach, a protocol this build cannot carry).
    std::array<bool, 16> startedNow_{};
    // Why each row listed in the current answer of a part was refused or
    // failed, in words; the answer names them. One array per part: a sender
    // and a receiver command may run at the same time.
    std::array<std::string, 16> reasons_{};
    std::array<std::string, 16> receiverReasons_{};
    // The statistics file a part's REGISTER STATISTICS refused, and why:
    // "path: reason", carried by its answer.
    std::string senderFileFailure_;
    std::string receiverFileFailure_;
    std::array<int32_t, 16> g_SenderCnxStatus{};
    std::array<uint8_t, 16> g_ReceiverCnxStatus{};
    std::unique_ptr<InterfaceSelection[]> receiverSelections_;
};

}  // namespace nv
