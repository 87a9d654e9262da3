/*
 * Runs the iperf3 program as child processes and reads back what it prints. Spawn starts a child
 * with its standard output on a pipe, ReadUntilEnd collects that output under a deadline, and
 * EndProcess reaps the child, moving from SIGTERM to SIGKILL if it lingers. Iperf3Server draws a
 * port below the ephemeral range, starts a one-test server there and waits for its "listening"
 * line. RunIperf3Client runs the client with -J and passes the collected text to
 * ParseIperf3Report, which takes the receiver's figures from the report's "end" section. The
 * server must be listening before a client is run against its port.
 */
#include "bench/support/iperf3.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <chrono>
#include <cstdio>
#include <random>

// Given to posix_spawnp so that each child inherits this process's environment.
extern char** environ;

namespace nvbench {
namespace {

using Clock = std::chrono::steady_clock;

// Starts argv with its standard output on a pipe (read end in *out) and its
// standard error discarded.
pid_t Spawn(const std::vector<std::string>& args, int* out) {
    int p[2];
    // O_CLOEXEC keeps both pipe ends out of any other child started meanwhile; the child still
    // gets standard output, because the descriptor that dup2 creates does not carry close-on-exec.
    if (pipe2(p, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    // Standard error goes nowhere, so the pipe carries only standard output, which for a client is
    // the JSON report.
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int r = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent drops its write end whether or not the spawn worked; while it held one, the
    // reader would never see end of file.
    close(p[1]);
    if (r != 0) {
        close(p[0]);
        return -1;
    }
    *out = p[0];
    return pid;
}

// Reads what fd gives until its end or until the deadline; false on time-out.
bool ReadUntilEnd(int fd, std::string* text, Clock::time_point deadline) {
    char b[8192];
    for (;;) {
        // The time left is worked out again on every round, so many short reads together still end
        // at the deadline: with 4.2 s of a 5 s budget gone, the poll waits at most 800 ms.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        // A poll that times out (0) or fails for a reason other than a signal ends the read with
        // false.
        if (r <= 0) return false;
        ssize_t n = read(fd, b, sizeof b);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 means every writer closed the pipe, which normally means the child exited:
        // that is the expected end.
        if (n <= 0) return true;
        text->append(b, static_cast<std::size_t>(n));
    }
}

void EndProcess(pid_t pid) {
    if (pid <= 0) return;
    int status = 0;
    // A child that has already exited is only reaped, with no signal sent.
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    kill(pid, SIGTERM);
    // Gives the child 200 checks 10 ms apart, about 2 s, to act on SIGTERM. After that comes
    // SIGKILL and a blocking waitpid, so no zombie is left behind.
    for (int k = 0; k < 200; ++k) {
        if (waitpid(pid, &status, WNOHANG) == pid) return;
        usleep(10'000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// A missing or non-numeric member reads as 0; the test-length check below turns a report without
// figures into an error.
double Num(const QJsonObject& o, const char* key) { return o.value(key).toDouble(0); }

}  // namespace

IperfFigures ParseIperf3Report(const std::string& json) {
    IperfFigures f;
    QJsonParseError e{};
    QJsonDocument d = QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &e);
    if (d.isNull() || !d.isObject()) {
        f.error = "iperf3 report is not JSON";
        return f;
    }
    QJsonObject root = d.object();
    // A report whose root carries an "error" member is passed on with that text and no figures.
    if (root.contains("error")) {
        f.error = "iperf3: " + root.value("error").toString().toStdString();
        return f;
    }
    QJsonObject end = root.value("end").toObject();
    QJsonObject rx = end.value("sum_received").toObject();
    if (rx.isEmpty()) rx = end.value("sum").toObject();  // UDP reports of older versions
    if (rx.isEmpty()) {
        f.error = "iperf3 report has no receiver figures";
        return f;
    }
    f.seconds = Num(rx, "seconds");
    f.receivedBytes = Num(rx, "bytes");
    f.receivedBitsPerSecond = Num(rx, "bits_per_second");
    f.packets = Num(rx, "packets");
    f.lostPackets = Num(rx, "lost_packets");
    // host_total is the CPU share of the local process (the client) and remote_total that of the
    // server.
    f.senderCpuPercent = Num(end.value("cpu_utilization_percent").toObject(), "host_total");
    f.receiverCpuPercent = Num(end.value("cpu_utilization_percent").toObject(), "remote_total");
    // Without a positive test length the figures count as a failure, even when other members were
    // present.
    if (f.seconds <= 0) {
        f.error = "iperf3 report has no test length";
        return f;
    }
    f.ok = true;
    return f;
}

bool HaveIperf3() {
    int out = -1;
    pid_t pid = Spawn({"iperf3", "--version"}, &out);
    if (pid < 0) return false;
    std::string text;
    // The output is only drained, so that the child never blocks on a full pipe. The answer rests
    // solely on a normal exit with status 0.
    ReadUntilEnd(out, &text, Clock::now() + std::chrono::seconds(5));
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

uint16_t FreeLoopbackPort(int type) {
    int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 lets the system choose a number. That number is read back and the socket
    // closed, so it is free only at that moment.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    close(s);
    return ntohs(a.sin_port);
}

namespace {

// Whether 127.0.0.1:port can be bound right now with the given socket type.
bool PortFree(uint16_t port, int type) {
    int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// A port for an iperf3 server: its control connection listens on TCP, and a
// UDP test opens its datagram socket on the same number only when the client
// comes, seconds later. A number of the system's ephemeral range could be
// handed to any socket bound to port 0 meanwhile (the benchmark's own
// receivers among them), so the port is drawn below that range, free for
// both TCP and UDP.
uint16_t ServerPort() {
    // Linux's default ephemeral range is used when the file cannot be read; a failed parse puts
    // low back to 32768.
    unsigned low = 32768, high = 60999;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(f, "%u %u", &low, &high) != 2) low = 32768;
        std::fclose(f);
    }
    constexpr unsigned kFirst = 10000;
    // A port is drawn only when at least 1000 numbers lie between 10000 and the start of the
    // ephemeral range. With the default range it picks from 10000 to 32767, up to 64 tries, each
    // checked free for both TCP and UDP.
    if (low > kFirst + 1000) {
        // One generator per thread, seeded once from the system's random source.
        thread_local std::mt19937 draw(std::random_device{}());
        std::uniform_int_distribution<unsigned> pick(kFirst, low - 1);
        for (int i = 0; i < 64; ++i) {
            const auto port = static_cast<uint16_t>(pick(draw));
            if (PortFree(port, SOCK_STREAM) && PortFree(port, SOCK_DGRAM)) return port;
        }
    }
    // The fallback is a TCP port that the system chose; its UDP number is not checked.
    return FreeLoopbackPort(SOCK_STREAM);
}

}  // namespace

Iperf3Server::~Iperf3Server() {
    EndProcess(pid_);
    if (out_ >= 0) close(out_);
}

bool Iperf3Server::Start(std::string* error) {
    // Each attempt draws a fresh port, so a number that another program takes between the check
    // and the bind costs only one of the five tries.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = ServerPort();
        // -1 makes the server end after one test. --forceflush pushes its output out at once, so
        // the listening line reaches the pipe without waiting for a buffer to fill. -i 0 turns off
        // interval reports.
        pid_ = Spawn({"iperf3", "-s", "-1", "--forceflush", "-i", "0", "-B", "127.0.0.1", "-p", std::to_string(port_)}, &out_);
        if (pid_ < 0) {
            *error = "iperf3 cannot be started (is it installed?)";
            return false;
        }
        // It prints "Server listening on <port>" once it listens.
        std::string text;
        auto deadline = Clock::now() + std::chrono::seconds(5);
        char b[512];
        // Reads in 100 ms poll slices until "listening" appears or 5 s pass. A read of 0 or less
        // means the server closed its output, for example by exiting when the port was taken, and
        // ends the wait at once.
        while (text.find("listening") == std::string::npos && Clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            ssize_t n = read(out_, b, sizeof b);
            if (n <= 0) break;
            text.append(b, static_cast<std::size_t>(n));
        }
        if (text.find("listening") != std::string::npos) return true;
        // The failed server is reaped and its pipe closed before the next attempt spawns a new one
        // into the same members.
        EndProcess(pid_);
        pid_ = -1;
        close(out_);
        out_ = -1;
    }
    *error = "iperf3 server did not start listening";
    return false;
}

IperfFigures RunIperf3Client(uint16_t port, double seconds, const std::vector<std::string>& args,
                             std::atomic<pid_t>* started) {
    std::vector<std::string> argv = {"iperf3", "-c", "127.0.0.1", "-p", std::to_string(port), "-J",
                                     "-t", std::to_string(seconds < 1 ? 1 : static_cast<int>(seconds + 0.5))};
    argv.insert(argv.end(), args.begin(), args.end());
    int out = -1;
    pid_t pid = Spawn(argv, &out);
    IperfFigures f;
    if (pid < 0) {
        f.error = "iperf3 cannot be started (is it installed?)";
        return f;
    }
    // The id is published before the wait, so another thread can signal the client while it runs.
    if (started) started->store(pid);
    std::string text;
    // The deadline is the test length plus 30 s for start-up and the report: a 10 s test may take
    // up to 40 s.
    bool done = ReadUntilEnd(out, &text, Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 30'000));
    close(out);
    // This both reaps a client that has finished and stops one that ran past the deadline.
    EndProcess(pid);
    if (!done) {
        f.error = "iperf3 client did not finish";
        return f;
    }
    return ParseIperf3Report(text);
}

}  // namespace nvbench
