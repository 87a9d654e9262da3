// The listener against a plain socket client on loopback, with its real
// progress window.
#include "generator/download/file_receiving_thread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "generator/config/context_record.h"
#include "generator/config/setting_value_rules.h"
#include "generator/download/download_remote.h"
#include "generator/download/ft_protocol.h"
#include "platform/eventlog/event_log.h"
#include "platform/ui/message_sink.h"
#include "tests/generator/download/ft_test_support.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"

using namespace nv::ft;
using fttest::Client;
using fttest::WaitFor;
namespace fs = std::filesystem;

namespace {

// The fixed seed makes the bytes reproducible; each test uses its own seed, so files from
// different tests differ.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

// Turns the protocol's encoded request into a string that the client can send and that tests can
// cut or alter byte by byte.
std::string Request(const std::string& path) {
    auto r = EncodeRequest(path);
    return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

// Download reads this 8-byte answer with the result in byte 1 and the size little-endian in bytes
// 4..7.
std::string Answer(uint8_t result, uint32_t size) {
    auto a = EncodeAnswer(result, size);
    return std::string(reinterpret_cast<const char*>(a.data()), a.size());
}

// Every refused path and the unterminated request are expected to get exactly these 8 bytes.
const std::string kRefused("\x02\xFF\x00\x00\x00\x00\x00\x00", 8);

class Listener : public ::testing::Test {
protected:
    // The listener serves from g_ContextFilesFolder and binds g_Context.FileTransferPort, so both
    // must be set before StartListener.
    void SetUp() override {
        fttest::App();
        nv::SetMessageSink(&boxes_);
        shared_ = dir_ / "Netvolley V2 Files";
        fs::create_directories(shared_);
        g_ContextFilesFolder = shared_.string();
        g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
        g_Context.SendBufferSize = 65535;
        g_Context.ReceiveBufferSize = 65535;
        port_ = static_cast<int>(g_Context.FileTransferPort);
    }
    // app_ goes before window_, the reverse of the order StartListener creates them in; the sink
    // is cleared because boxes_ dies with the fixture.
    void TearDown() override {
        app_.reset();
        window_.reset();
        nv::SetMessageSink(nullptr);
    }
    // Without a window, the listener accepts connections but does not serve them; see the test
    // that creates the window late.
    void StartListener(bool withWindow = true) {
        if (withWindow) window_ = std::make_unique<DownLoadRemote>();
        // Another test program may take the free port between its choice and
        // the listener's bind: then the listener ends, and a new port is tried.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Each attempt makes a new app, so the port written to g_Context just before is the
            // one it binds.
            app_ = std::make_unique<fttest::ListenerApp>();
            ASSERT_TRUE(app_->StartFileReceiver());
            // The state says listening as soon as the thread runs; the port
            // opens a moment later (and only this process's socket on it counts).
            const auto listening = [this] {
                return g_FileReceiverState.load() == FR_LISTENING && fttest::ListenedHereOn(port_);
            };
            WaitFor([&] {
                // The opening flag must clear first; only then does FR_IDLE mean the start ended,
                // not that it has yet to begin.
                return g_bFileReceiverOpening.load() == 0 && (listening() || g_FileReceiverState.load() == FR_IDLE);
            });
            if (listening()) return;
            ASSERT_EQ(g_FileReceiverState.load(), FR_IDLE) << "the listener neither listens nor ended";
            app_.reset();
            // A failed bind may have shown a box, and later checks expect none.
            boxes_.clear();
            port_ = nvtest::FreeLoopbackPort();
            g_Context.FileTransferPort = static_cast<uint32_t>(port_);
        }
        // Only reached after three ports in a row could not be listened on.
        FAIL() << "no port could be listened on";
    }
    std::string Put(const std::string& name, const std::string& bytes) {
        nvtest::WriteFileBytes(shared_ / name, bytes);
        return name;
    }
    // A complete download of path; returns the file bytes, "" with *answer
    // set to what came first when it was not a good answer.
    std::string Download(const std::string& path, std::string* answer, bool ipv6 = false) {
        Client c(port_, ipv6);
        EXPECT_TRUE(c.connected());
        EXPECT_TRUE(c.Send(Request(path)));
        *answer = c.Read(8);
        // A short read or a nonzero result byte means a refusal or a closed connection; the raw
        // bytes stay in *answer for the caller.
        if (answer->size() != 8 || (*answer)[1] != 0) return {};
        uint32_t size = 0;
        // For example, Answer(0, 1 << 20) carries 00 00 10 00 in bytes 4..7, which gives
        // 0x00100000 = 1048576.
        for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(static_cast<uint8_t>((*answer)[4 + i])) << (8 * i);
        std::string data = c.Read(size);
        // The listener waits for this acknowledge byte after the data before it closes; the tests
        // below also send "\x04" as the negative acknowledge and "\x09" as an unknown one.
        c.Send("\x03", 1);
        return data;
    }
    bool BackToListening() {
        // The listener returns to FR_LISTENING after each connection, whether served, refused or
        // broken.
        return WaitFor([] { return g_FileReceiverState.load() == FR_LISTENING; });
    }

    nvtest::TempDir dir_;
    fs::path shared_;
    int port_ = 0;
    nv::RecordingMessageSink boxes_;
    // This is the progress window the listener reports to; its value fields are read through
    // ValueText.
    std::unique_ptr<DownLoadRemote> window_;
    std::unique_ptr<fttest::ListenerApp> app_;
};

TEST_F(Listener, ServesAMegabyteByteForByteAndShowsItsProgress) {
    StartListener();
    const std::string content = RandomBytes(1 << 20, 1);
    Put("one.bin", content);
    EXPECT_EQ(g_FileReceiverState.load(), FR_LISTENING);
    Client c(port_);
    ASSERT_TRUE(c.Send(Request("one.bin")));
    EXPECT_EQ(c.Read(8), Answer(0, 1 << 20));
    // The state is checked between the answer and the data, so it is FR_SERVING, not yet back to
    // listening.
    EXPECT_EQ(g_FileReceiverState.load(), FR_SERVING);
    EXPECT_EQ(c.Read(content.size()), content);
    ASSERT_TRUE(c.Send("\x03", 1));
    bool closed = false;
    // After the acknowledge, the listener closes without sending anything more.
    EXPECT_EQ(c.ReadToEnd(&closed), "");
    EXPECT_TRUE(closed);
    EXPECT_TRUE(BackToListening());

    // The window ends showing 0 left and hidden; the fields checked below hold the peer address,
    // port, file name and size of the finished transfer.
    ASSERT_TRUE(WaitFor([&] { return window_->ValueText(17072) == "0" && !window_->isVisible(); }));
    EXPECT_EQ(window_->ValueText(17032), "127.0.0.1");
    EXPECT_EQ(window_->ValueText(17042), QString::number(port_));
    EXPECT_EQ(window_->ValueText(17052), "one.bin");
    EXPECT_EQ(window_->ValueText(17062), "1048576");
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(Listener, AnEmptyFileIsAnsweredWithSizeZeroAndNoData) {
    StartListener();
    Put("empty", "");
    std::string answer;
    EXPECT_EQ(Download("empty", &answer), "");
    // An empty file still gets a good answer with size 0; Download then reads nothing and
    // acknowledges.
    EXPECT_EQ(answer, Answer(0, 0));
    EXPECT_TRUE(BackToListening());
}

TEST_F(Listener, MalformedRequestsAreClosedWithoutAByteAndTheNextIsServed) {
    StartListener();
    Put("f", "data");
    std::string good = Request("f");
    std::string wrongCommand = good;
    wrongCommand[0] = 7;
    // The full request is 261 bytes: the cases go one byte short, one byte over, change the
    // command byte, or split a good request with a 300 ms gap. Each is closed with no answer at
    // all.
    struct Case {
        const char* what;
        std::string first;
        std::string second;  // sent after a pause: a request in two pieces
    } cases[] = {
        {"260 bytes", good.substr(0, 260), ""},
        {"262 bytes", good + "x", ""},
        {"command 7", wrongCommand, ""},
        {"two pieces", good.substr(0, 100), good.substr(100)},
    };
    for (const Case& k : cases) {
        Client c(port_);
        ASSERT_TRUE(c.Send(k.first)) << k.what;
        if (!k.second.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            c.Send(k.second);
        }
        bool closed = false;
        EXPECT_EQ(c.ReadToEnd(&closed), "") << k.what;
        EXPECT_TRUE(closed) << k.what;
        EXPECT_TRUE(BackToListening());
    }
    std::string answer;
    // After all the malformed connections, the same listener still serves a good request.
    EXPECT_EQ(Download("f", &answer), "data");
}

TEST_F(Listener, PathsOutsideTheSharedFolderAndOddFilesAreRefused) {
    StartListener();
    Put("ok", "fine");
    nvtest::WriteFileBytes(dir_ / "private.txt", "private");
    fs::create_symlink(dir_ / "private.txt", shared_ / "link-out");
    fs::create_directories(shared_ / "folder");
    ASSERT_EQ(::mkfifo((shared_ / "fifo").c_str(), 0600), 0);
    nvtest::WriteFileBytes(shared_ / "huge", "");
    // A 4 GiB sparse file cannot be described in the 32-bit size field, one past its largest
    // value, so it is refused like a missing file.
    fs::resize_file(shared_ / "huge", uint64_t{1} << 32);  // sparse
    std::string unterminated = Request("");
    // The 260 bytes after the command byte are all 'a', so the path has no terminator.
    unterminated.replace(1, 260, std::string(260, 'a'));

    const std::string paths[] = {"unknown", "../private.txt", (dir_ / "private.txt").string(), "link-out",
                                 "folder", "fifo", "huge"};
    for (const std::string& p : paths) {
        std::string answer;
        EXPECT_EQ(Download(p, &answer), "") << p;
        EXPECT_EQ(answer, kRefused) << p;
        EXPECT_TRUE(BackToListening());
    }
    {
        Client c(port_);
        ASSERT_TRUE(c.Send(unterminated));
        bool closed = false;
        // Unlike the malformed requests above, this one does get the refusal before the close.
        EXPECT_EQ(c.ReadToEnd(&closed), kRefused);
        EXPECT_TRUE(closed);
    }
    std::string answer;
    EXPECT_EQ(Download("ok", &answer), "fine");
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(Listener, APeerThatGoesSilentOrClosesAndAFileThatShrinksEndOnlyTheirConnection) {
    StartListener();
    const std::string big = RandomBytes(8 << 20, 5);
    Put("big", big);
    Put("small", "small");
    struct Case {
        const char* what;
        std::function<void(Client&)> act;
    } cases[] = {
        // The listener waits for a request and an acknowledge a bounded time.
        {"silent before its request", [](Client&) {}},
        {"no acknowledge",
         [](Client& c) {
             c.Send(Request("small"));
             // 13 bytes are the 8-byte answer plus the 5 bytes of "small"; no acknowledge follows.
             EXPECT_EQ(c.Read(8 + 5).size(), 13u);
         }},
        {"a negative acknowledge",
         [](Client& c) {
             c.Send(Request("small"));
             c.Read(8 + 5);
             c.Send("\x04", 1);
         }},
        {"an unknown acknowledge",
         [](Client& c) {
             c.Send(Request("small"));
             c.Read(8 + 5);
             c.Send("\x09", 1);
         }},
        {"gone after the answer",
         [&](Client& c) {
             c.Send(Request("big"));
             EXPECT_EQ(c.Read(8), Answer(0, static_cast<uint32_t>(big.size())));
             // The client closes during a transfer of 8 MiB, long before the listener can finish
             // sending.
             c.Close();
         }},
        // The file loses its bytes while the downloader holds the transfer
        // back: what was read before is sent, then the connection ends.
        {"a file that shrinks",
         [&](Client& c) {
             c.Send(Request("big"));
             EXPECT_EQ(c.Read(8), Answer(0, static_cast<uint32_t>(big.size())));
             EXPECT_TRUE(WaitFor([&] {
                 // The listener has started sending but still has bytes left, so truncating now
                 // lands mid-transfer.
                 const QString left = window_->ValueText(17072);
                 return !left.isEmpty() && left != "0";
             }));
             fs::resize_file(shared_ / "big", 0);
             bool closed = false;
             const std::string got = c.ReadToEnd(&closed);
             EXPECT_TRUE(closed);
             EXPECT_LT(got.size(), big.size());
             // Whatever arrived must be an exact prefix of the original bytes.
             EXPECT_EQ(got, big.substr(0, got.size()));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from the full file, because the shrink case truncates it.
        nvtest::WriteFileBytes(shared_ / "big", big);
        {
            Client c(port_);
            ASSERT_TRUE(c.connected());
            k.act(c);
            bool closed = false;
            // A client that already closed its socket has nothing left to read.
            if (c.fd() >= 0) {
                EXPECT_EQ(c.ReadToEnd(&closed), "");
                EXPECT_TRUE(closed) << "the listener ends the connection";
            }
        }
        EXPECT_TRUE(BackToListening());
        std::string answer;
        EXPECT_EQ(Download("small", &answer), "small") << "the next downloader is served";
    }
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(Listener, ASecondClientIsServedAfterTheFirst) {
    StartListener();
    const std::string content = RandomBytes(3 << 20, 2);
    Put("big", content);
    Put("small", "small");
    Client first(port_);
    ASSERT_TRUE(first.Send(Request("big")));
    ASSERT_EQ(first.Read(8), Answer(0, static_cast<uint32_t>(content.size())));
    // The second waits in the backlog while the first is served.
    Client second(port_);
    ASSERT_TRUE(second.connected());
    ASSERT_TRUE(second.Send(Request("small")));
    EXPECT_EQ(first.Read(content.size()), content);
    first.Send("\x03", 1);
    first.Close();
    EXPECT_EQ(second.Read(8), Answer(0, 5));
    EXPECT_EQ(second.Read(5), "small");
    second.Send("\x03", 1);
}

TEST_F(Listener, TheStopFlagWhileServingEndsTheThreadAfterTheDownload) {
    StartListener();
    const std::string content = RandomBytes(2 << 20, 3);
    Put("f", content);
    Client c(port_);
    ASSERT_TRUE(c.Send(Request("f")));
    ASSERT_EQ(c.Read(8).size(), 8u);
    // The stop flag does not cut the transfer: the state stays FR_SERVING for 700 ms and all data
    // still arrives.
    g_bStopFileReceiver.store(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(g_FileReceiverState.load(), FR_SERVING);
    EXPECT_EQ(c.Read(content.size()), content);
    c.Send("\x03", 1);
    // After a stop, the listener goes to FR_IDLE instead of back to FR_LISTENING.
    EXPECT_TRUE(WaitFor([] { return g_FileReceiverState.load() == FR_IDLE; }));
}

TEST_F(Listener, AConnectionMadeBeforeTheWindowExistsIsServedOnceItDoes) {
    StartListener(false);
    Put("f", "early");
    Client c(port_);
    ASSERT_TRUE(c.Send(Request("f")));
    // The connection is already open, but without a window the listener stays in FR_LISTENING and
    // sends nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(g_FileReceiverState.load(), FR_LISTENING);
    window_ = std::make_unique<DownLoadRemote>();
    // Creating the window is enough for the waiting connection to be answered.
    EXPECT_EQ(c.Read(8), Answer(0, 5));
    EXPECT_EQ(c.Read(5), "early");
}

TEST_F(Listener, IPv6LoopbackIsServedBesideIPv4) {
    StartListener();
    Put("f", "six");
    std::string answer;
    EXPECT_EQ(Download("f", &answer, false), "six");  // both listeners are open by now
    EXPECT_TRUE(BackToListening());
    EXPECT_EQ(Download("f", &answer, true), "six");
    // The window records the IPv6 peer address of the second download.
    ASSERT_TRUE(WaitFor([&] { return window_->ValueText(17032) == "::1"; }));
}

TEST_F(Listener, ATakenPortShows144OnceAndNothingWhenStartedWithOptions) {
    // Something else listens on the port.
    int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // Binding port 0 lets the system choose a free port; getsockname then reads back which one,
    // and the listener is pointed at it.
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(other, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(other, reinterpret_cast<sockaddr*>(&a), &len);
    g_Context.FileTransferPort = ntohs(a.sin_port);

    enum Start { kPlain, kWithOptions, kMultipleInstances };
    for (Start start : {kPlain, kWithOptions, kMultipleInstances}) {
        SCOPED_TRACE(start);
        boxes_.clear();
        window_ = std::make_unique<DownLoadRemote>();
        app_ = std::make_unique<fttest::ListenerApp>();
        // Only a plain start shows the box; a start with options or with multiple instances
        // enabled stays silent.
        app_->m_bStartedWithOptions = start == kWithOptions ? 1 : 0;
        app_->m_nEnableMultipleInstance = start == kMultipleInstances ? 1 : 0;
        ASSERT_TRUE(app_->StartFileReceiver());
        ASSERT_TRUE(WaitFor([] { return g_FileReceiverState.load() == FR_IDLE; }));
        auto shown = boxes_.shown();
        if (start != kPlain) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_TRUE(shown[0].text.startsWith("The port number defined for the \"File Downloading\""));
            // The box is shown topmost with the error icon.
            EXPECT_TRUE(shown[0].topmost);
            EXPECT_EQ(shown[0].icon, nv::MessageIcon::Error);
        }
        app_.reset();
    }
    ::close(other);
}

// A port no socket can have (a context can hold one) is not cut to 16 bits
// (70000 would listen on 4464, 4294967295 on 65535) nor left to the system
// (0): the listener opens nothing and says why, in a box, or in the event
// log when nobody watches (a start with options, a scenario).
TEST_F(Listener, APortOutsideItsRangeOpensNothingAndIsTold) {
    enum Start { kPlain, kWithOptions, kScenario };
    nv::RecordingEventLog events;
    nv::SetEventLogSink(&events);
    for (uint32_t port : {0u, 70000u, 4294967295u}) {
        for (Start start : {kPlain, kWithOptions, kScenario}) {
            SCOPED_TRACE(std::to_string(port) + " start " + std::to_string(start));
            boxes_.clear();
            const std::size_t logged = events.entries().size();
            g_Context.FileTransferPort = port;
            // Comparing the set of listening ports before and after proves that no socket was
            // opened, including one on a truncated or system-chosen port.
            const std::set<int> before = nvtest::ListeningTcpPorts();
            window_ = std::make_unique<DownLoadRemote>();
            app_ = std::make_unique<fttest::ListenerApp>();
            app_->m_bStartedWithOptions = start == kWithOptions ? 1 : 0;
            app_->m_bScenarioMode.store(start == kScenario ? 1 : 0);
            ASSERT_TRUE(app_->StartFileReceiver());
            ASSERT_TRUE(WaitFor([] { return g_FileReceiverState.load() == FR_IDLE; }));
            EXPECT_EQ(nvtest::ListeningTcpPorts(), before) << "a port was opened";
            const std::string told = nv::UnusableFileTransferPortText(port);
            EXPECT_NE(told.find("(" + std::to_string(port) + ") is outside 1 to 65,535"), std::string::npos);
            const auto shown = boxes_.shown();
            // A plain start shows the text in a box and logs nothing; the other starts show no box
            // and add exactly one event log entry with the same text.
            if (start == kPlain) {
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].text.toStdString(), told);
                EXPECT_EQ(shown[0].icon, nv::MessageIcon::Error);
                EXPECT_EQ(events.entries().size(), logged);
            } else {
                EXPECT_TRUE(shown.empty());
                ASSERT_EQ(events.entries().size(), logged + 1);
                EXPECT_EQ(events.entries().back().text, told);
            }
            app_.reset();
        }
    }
    nv::SetEventLogSink(nullptr);
}

TEST_F(Listener, WindowWhileServing) {
    StartListener();
    const std::string content = RandomBytes(4 << 20, 4);
    Put("shown.bin", content);
    Client c(port_);
    ASSERT_TRUE(c.Send(Request("shown.bin")));
    ASSERT_EQ(c.Read(8).size(), 8u);
    // The client reads nothing for a while: the server waits with most of the
    // file still to send.
    ASSERT_TRUE(WaitFor([&] {
        // 4194304 is the 4 << 20 file size; the loop waits until the window is visible
        // mid-transfer before the screenshot.
        return window_->isVisible() && window_->ValueText(17062) == "4194304" &&
               window_->ValueText(17072) != "0" && !window_->ValueText(17072).isEmpty();
    }));
    EXPECT_TRUE(nvtest::SaveScreenshot(*window_, "DownLoadRemote-serving"));
    // The delayed client then receives the whole file intact.
    EXPECT_EQ(c.Read(content.size()), content);
    c.Send("\x03", 1);
}

}  // namespace
