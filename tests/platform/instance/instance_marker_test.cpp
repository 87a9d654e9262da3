/*
 * Tests the single-instance markers. InstanceMarker::Claim takes a name by creating a socket and
 * its lock file in the instance folder, a second claim while the holder lives gets AlreadyRunning
 * and a null marker, and IsInstanceRunning, SendInstanceMessage and DeliverInstanceMessage probe
 * or message the holder, whose handler receives each decoded message. Forked children leave
 * markers of dead processes, stop a holder, or race for one name. XDG_RUNTIME_DIR is pointed at
 * folders that are too long or open to others to check where InstanceFolder puts markers. Inbox
 * lets the test thread wait for messages that the handler pushes.
 */
#include "platform/instance/instance_marker.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_env.h"

namespace {

using nv::InstanceMarker;
using nv::InstanceMessage;

// Collects what a marker's handler receives; the mutex guards got and the condition variable wakes
// waitFor, whichever thread the marker calls the handler on.
struct Inbox {
    std::mutex m;
    std::condition_variable cv;
    std::vector<InstanceMessage> got;
    // The lambda captures this, so the Inbox must outlive the marker holding the handler; every
    // test declares its Inbox before the marker, so the marker is destroyed first.
    InstanceMarker::Handler handler() {
        return [this](InstanceMessage msg) {
            std::lock_guard<std::mutex> g(m);
            got.push_back(msg);
            cv.notify_all();
        };
    }
    std::vector<InstanceMessage> waitFor(std::size_t n) {
        std::unique_lock<std::mutex> l(m);
        // Waits at most 10 s and then returns whatever arrived, so a lost message shows up as a
        // short vector in the test's comparison instead of a hang; the predicate also covers
        // spurious wakeups.
        cv.wait_for(l, std::chrono::seconds(10), [&] { return got.size() >= n; });
        return got;
    }
};

TEST(InstanceMarker, SecondClaimSeesTheFirstAndMessagesArrive) {
    nvtest::PrivateHome home;
    Inbox inbox;
    InstanceMarker::ClaimResult r;
    auto first = InstanceMarker::Claim("NVV2Zentrelnamedpipe", inbox.handler(), r);
    ASSERT_EQ(r, InstanceMarker::ClaimResult::Claimed);
    // With a usable runtime folder, the marker's socket sits directly in it.
    EXPECT_EQ(first->path().parent_path(), home.runtimeDir());
    EXPECT_TRUE(nv::IsInstanceRunning("NVV2Zentrelnamedpipe"));
    // A second claim is refused even with a null handler: it returns nullptr and reports
    // AlreadyRunning.
    auto second = InstanceMarker::Claim("NVV2Zentrelnamedpipe", nullptr, r);
    EXPECT_EQ(r, InstanceMarker::ClaimResult::AlreadyRunning);
    EXPECT_EQ(second, nullptr);
    // The three messages go out in this order and waitFor(3) expects the same order, so delivery
    // must not reorder messages of one sender.
    for (auto m : {InstanceMessage::Stop, InstanceMessage::Close, InstanceMessage::BringToTop})
        EXPECT_TRUE(nv::SendInstanceMessage("NVV2Zentrelnamedpipe", m));
    auto got = inbox.waitFor(3);
    EXPECT_EQ(got, (std::vector<InstanceMessage>{InstanceMessage::Stop, InstanceMessage::Close,
                                                 InstanceMessage::BringToTop}));
    // Destroying the marker gives up the name: probes and sends find nobody, and the socket file,
    // named after the claim with ".sock", is removed.
    first.reset();
    EXPECT_FALSE(nv::IsInstanceRunning("NVV2Zentrelnamedpipe"));
    EXPECT_FALSE(nv::SendInstanceMessage("NVV2Zentrelnamedpipe", InstanceMessage::Stop));
    EXPECT_FALSE(std::filesystem::exists(home.runtimeDir() / "NVV2Zentrelnamedpipe.sock"));
}

TEST(InstanceMarker, StaleSocketOfADeadProcessIsReplaced) {
    nvtest::PrivateHome home;
    pid_t child = fork();
    if (child == 0) {
        InstanceMarker::ClaimResult r;
        auto m = InstanceMarker::Claim("stale", nullptr, r);
        // _exit skips the destructor of m, so the socket file stays behind as if the process had
        // been killed; status 0 tells the parent that the claim itself succeeded.
        _exit(r == InstanceMarker::ClaimResult::Claimed ? 0 : 1);  // dies without cleaning up
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The file is still there, yet a probe must find nobody behind it, and a new claim must
    // replace it rather than report AlreadyRunning.
    ASSERT_TRUE(std::filesystem::exists(home.runtimeDir() / "stale.sock"));
    EXPECT_FALSE(nv::IsInstanceRunning("stale"));
    InstanceMarker::ClaimResult r;
    auto m = InstanceMarker::Claim("stale", nullptr, r);
    EXPECT_EQ(r, InstanceMarker::ClaimResult::Claimed);
    EXPECT_TRUE(nv::IsInstanceRunning("stale"));
}

// A holder that stops (SIGSTOP) takes no connection: its queue fills with
// probes. Every later probe still answers at once that it runs, a second
// claim sees it, and a message to it is not delivered rather than waited
// for. The holder goes on after at most 20 s, so that a probe that does wait
// fails this test rather than hanging it.
TEST(InstanceMarker, AStoppedHolderIsSeenRunningWithoutWaiting) {
    nvtest::PrivateHome home;
    int ready[2];
    // The child writes one byte to this pipe only after claiming, so the parent stops it only once
    // the marker exists.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        InstanceMarker::ClaimResult r;
        auto m = InstanceMarker::Claim("stopped", nullptr, r);
        [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
        // pause keeps the holder, and with it the marker, alive until the parent kills it.
        pause();
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_EQ(kill(holder, SIGSTOP), 0);
    // Stopped once /proc says so ("T"), every thread of it.
    auto stopped = [holder] {
        std::ifstream stat("/proc/" + std::to_string(holder) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The state field follows the command name, which may itself hold spaces or parentheses,
        // so it is found two characters after the last ')'.
        const auto close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
    };
    // Polls up to 500 times 10 ms, about 5 s, for the stop to take effect.
    for (int i = 0; i < 500 && !stopped(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(stopped());
    std::atomic<bool> done{false};
    // Continues the holder after 2000 times 10 ms, about 20 s, or as soon as done is set; a probe
    // stuck on the stopped holder then ends, and took shows the wait.
    std::thread release([&] {
        for (int i = 0; i < 2000 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(holder, SIGCONT);
    });
    const auto begun = std::chrono::steady_clock::now();
    int running = 0;
    // Each call adds 1 for true, so running reaches 64 only if every probe reports the holder
    // running.
    for (int i = 0; i < 64; ++i) running += nv::IsInstanceRunning("stopped");
    InstanceMarker::ClaimResult r;
    auto second = InstanceMarker::Claim("stopped", nullptr, r);
    const bool sent = nv::SendInstanceMessage("stopped", InstanceMessage::Close);
    std::string why;
    // The 2000 ms bound and the why text let the result say how the delivery ended; a stopped
    // holder must give NoAnswer, not Nobody.
    const nv::Delivery delivered = nv::DeliverInstanceMessage("stopped", InstanceMessage::Stop, 2000, &why);
    const auto took = std::chrono::steady_clock::now() - begun;
    done.store(true);
    release.join();
    // SIGKILL ends the holder even while stopped, and waitpid reaps it so no zombie outlives the
    // test.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(running, 64);
    EXPECT_EQ(r, InstanceMarker::ClaimResult::AlreadyRunning);
    EXPECT_EQ(second, nullptr);
    EXPECT_FALSE(sent);
    EXPECT_EQ(delivered, nv::Delivery::NoAnswer) << why;
    EXPECT_LT(took, std::chrono::seconds(10)) << "a probe waited for the stopped holder";
}

// Markers left by processes that died (kill -9) stand in nobody's way: a
// message to one finds nobody and removes it, a sweep removes those of a
// program with their lock files, and a live holder keeps its own and takes
// its message. A clean end leaves no file.
TEST(InstanceMarker, MarkersOfEndedProcessesGoAndALiveOneIsKept) {
    nvtest::PrivateHome home;
    // Forks a child that claims the name and exits without cleanup; returns true only if that
    // claim succeeded, leaving a dead marker behind.
    auto leaveMarker = [](const std::string& name) {
        const pid_t child = fork();
        if (child == 0) {
            InstanceMarker::ClaimResult r;
            auto m = InstanceMarker::Claim(name, nullptr, r);
            _exit(r == InstanceMarker::ClaimResult::Claimed ? 0 : 1);  // dies without cleaning up
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    // A marker name of prog for pid 999999, which the test treats as a process that is not alive.
    const std::string dead = nv::ProcessMarkerName("prog", 999999);
    ASSERT_TRUE(leaveMarker(dead));
    ASSERT_TRUE(leaveMarker("single"));
    Inbox inbox;
    InstanceMarker::ClaimResult r;
    auto live = InstanceMarker::Claim(nv::ProcessMarkerName("prog", getpid()), inbox.handler(), r);
    ASSERT_EQ(r, InstanceMarker::ClaimResult::Claimed);
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(home.runtimeDir()))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::string own = nv::ProcessMarkerName("prog", getpid());
    ASSERT_EQ(files().size(), 6u);

    std::string why;
    EXPECT_EQ(nv::DeliverInstanceMessage("single", InstanceMessage::Stop, 2000, &why), nv::Delivery::Nobody);
    EXPECT_EQ(why, "a marker left by an ended process");
    // The sweep removes only the dead prog marker, count 1, and keeps the live one; since single
    // is no marker of prog, only the failed delivery above can have removed its files.
    EXPECT_EQ(nv::RemoveStaleProcessMarkers("prog"), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{own + ".sock", own + ".sock.lock"}));
    EXPECT_EQ(nv::DeliverInstanceMessage(own, InstanceMessage::Stop, 2000, &why), nv::Delivery::Delivered)
        << why;
    EXPECT_EQ(inbox.waitFor(1), std::vector<InstanceMessage>{InstanceMessage::Stop});
    live.reset();
    // After a clean release not even the lock file is left, so the folder is empty.
    EXPECT_TRUE(files().empty()) << ::testing::PrintToString(files());
}

TEST(InstanceMarker, OnlyOneOfManyConcurrentClaimsWins) {
    nvtest::PrivateHome home;
    constexpr int kProcs = 6;
    int pipes[2];
    ASSERT_EQ(pipe(pipes), 0);
    std::vector<pid_t> kids;
    for (int i = 0; i < kProcs; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            char go;
            // Each child blocks here until the parent writes, so all six claim at about the same
            // moment.
            [[maybe_unused]] ssize_t n = read(pipes[0], &go, 1);
            InstanceMarker::ClaimResult r;
            auto m = InstanceMarker::Claim("race", nullptr, r);
            if (r == InstanceMarker::ClaimResult::Claimed) {
                // The winner holds the name for 300 ms so the other claims run while it is alive;
                // exit codes are 10 for claimed, 11 for AlreadyRunning, 12 for anything else.
                usleep(300000);  // hold it while the others try
                _exit(10);
            }
            _exit(r == InstanceMarker::ClaimResult::AlreadyRunning ? 11 : 12);
        }
        kids.push_back(pid);
    }
    close(pipes[0]);
    std::string go(kProcs, 'g');
    // One byte per child releases all of them with a single write.
    ASSERT_EQ(write(pipes[1], go.data(), go.size()), kProcs);
    close(pipes[1]);
    int claimed = 0, refused = 0;
    for (pid_t k : kids) {
        int status = 0;
        waitpid(k, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        claimed += WEXITSTATUS(status) == 10;
        refused += WEXITSTATUS(status) == 11;
    }
    // Exactly one winner, and every other child refused with AlreadyRunning; a Failed claim would
    // lower refused below 5.
    EXPECT_EQ(claimed, 1);
    EXPECT_EQ(refused, kProcs - 1);
}

TEST(InstanceMarker, MalformedMessagesAndProbesAreDropped) {
    nvtest::PrivateHome home;
    Inbox inbox;
    InstanceMarker::ClaimResult r;
    auto marker = InstanceMarker::Claim("drop", inbox.handler(), r);
    ASSERT_EQ(r, InstanceMarker::ClaimResult::Claimed);
    // Each byte string is written on its own raw connection straight to the socket path, bypassing
    // the encoder, and must be dropped without reaching the handler.
    for (const std::string& bytes : {std::string("NVIM\x09", 5), std::string("XXXX\x01", 5), std::string("NVIM\x01junk")}) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, marker->path().c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }
    // A probe connects without sending anything and must count neither as a message nor as a
    // refusal.
    EXPECT_TRUE(nv::IsInstanceRunning("drop"));  // a probe carries nothing
    EXPECT_TRUE(nv::SendInstanceMessage("drop", InstanceMessage::Close));
    auto got = inbox.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], InstanceMessage::Close);
    // Only the three malformed connections are counted; the probe and the valid Close are not.
    EXPECT_EQ(marker->refused(), 3u);
}

// A runtime folder whose path leaves a socket's address no room (98
// characters and more): the markers go to a private folder under /tmp named
// after it. One process still holds a marker, its messages arrive, and
// another such runtime folder keeps markers of its own.
TEST(InstanceMarker, ARuntimeFolderTooLongForASocketStillMarksOneInstance) {
    namespace fs = std::filesystem;
    nvtest::PrivateHome home;
    const fs::path tmp = fs::path("/tmp") / ("nv-" + std::to_string(getuid()));
    auto runtimeOf = [&](std::size_t length, char fill) {
        // Length of the last component so that the whole path has exactly length characters: with
        // a 40-character runtime folder and length 98, room is 98 − 40 − 1 = 57, and 40 + 1 + 57 =
        // 98.
        const std::size_t room = length - home.runtimeDir().native().size() - 1;
        const fs::path dir = home.runtimeDir() / std::string(room, fill);
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
        EXPECT_EQ(dir.native().size(), length);
        return dir;
    };
    // A second too-long folder, filled with 'o' instead of 'r', to check that markers of different
    // runtime folders stay apart.
    const fs::path other = runtimeOf(98, 'o');
    std::vector<fs::path> made;
    // Each length is too long for a socket address, so InstanceFolder must move to a folder under
    // /tmp named after the user id, mode 0700 and owned by the user.
    for (const std::size_t length : {98u, 99u, 200u}) {
        SCOPED_TRACE(length);
        nvtest::ScopedEnv run("XDG_RUNTIME_DIR", runtimeOf(length, 'r').string());
        const fs::path folder = nv::InstanceFolder();
        made.push_back(folder);
        EXPECT_EQ(folder.parent_path(), tmp);
        struct stat st {};
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, getuid());

        Inbox inbox;
        InstanceMarker::ClaimResult r;
        auto first = InstanceMarker::Claim("NetvolleyV2Zentrel.4194304", inbox.handler(), r);
        ASSERT_EQ(r, InstanceMarker::ClaimResult::Claimed) << std::strerror(errno);
        EXPECT_EQ(first->path().parent_path(), folder);
        EXPECT_EQ(InstanceMarker::Claim("NetvolleyV2Zentrel.4194304", nullptr, r), nullptr);
        EXPECT_EQ(r, InstanceMarker::ClaimResult::AlreadyRunning);
        EXPECT_TRUE(nv::SendInstanceMessage("NetvolleyV2Zentrel.4194304", InstanceMessage::Stop));
        EXPECT_EQ(inbox.waitFor(1), std::vector<InstanceMessage>{InstanceMessage::Stop});
        {
            nvtest::ScopedEnv elsewhere("XDG_RUNTIME_DIR", other.string());
            // Another too-long runtime folder maps to a different folder, and the instance claimed
            // above is not seen from there.
            EXPECT_NE(nv::InstanceFolder(), folder);
            EXPECT_FALSE(nv::IsInstanceRunning("NetvolleyV2Zentrel.4194304"));
        }
    }
    // The folder for other is made by InstanceFolder as well, so it is collected too; remove_all
    // then clears every folder the test left under /tmp.
    made.push_back([&] {
        nvtest::ScopedEnv elsewhere("XDG_RUNTIME_DIR", other.string());
        return nv::InstanceFolder();
    }());
    for (const fs::path& f : made) fs::remove_all(f);
}

TEST(InstanceMarker, FolderFallsBackToAPrivateTmpFolder) {
    nvtest::PrivateHome home;
    // A runtime folder that others can enter is not used.
    std::filesystem::permissions(home.runtimeDir(), std::filesystem::perms::all, std::filesystem::perm_options::replace);
    auto dir = nv::InstanceFolder();
    EXPECT_EQ(dir, std::filesystem::path("/tmp") / ("nv-" + std::to_string(getuid())));
    struct stat st {};
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    // Names that would leave the folder are refused.
    InstanceMarker::ClaimResult r;
    // A name with a parent-folder step gives no marker and reports Failed, not AlreadyRunning.
    EXPECT_EQ(InstanceMarker::Claim("../x", nullptr, r), nullptr);
    EXPECT_EQ(r, InstanceMarker::ClaimResult::Failed);
}

}  // namespace
