// What a screen reader reads of the real program: the program started on a
// display of the test's own (Xvfb) with a session bus of its own, on which the
// accessibility bus launcher of the desktop starts the accessibility bus; the
// test reads it with libatspi, the library screen readers read it with, from
// outside the program. On the receiver page, row #01 receives datagrams of the
// test and row #02 is refused its port: each cell gives the text the list
// draws, the refused row its status over the whole row, names stand on one
// line and each row's Browse button names its row. The sender page's
// destination list reads the same way.
//
// Where the display, the session bus or the accessibility bus cannot be
// started, the test says why and is skipped (fails where the run requires
// the bus: NV_ACCESSIBILITY_BUS=required).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "generator/config/context_record.h"
#include "generator/engine/packet_header.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"
#include "tests/support/child_processes.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"
#include "tests/support/udp_sink.h"
#include "tests/support/window_manager.h"

#ifdef NV_HAVE_ATSPI
#include "tests/e2e/atspi_reader.h"
#endif

namespace {

using namespace std::chrono_literals;

// Where the bus cannot be had the test is skipped with its reason; where the
// run requires it (NV_ACCESSIBILITY_BUS=required, as CI sets it), it fails.
bool BusRequired() {
    const char* v = std::getenv("NV_ACCESSIBILITY_BUS");
    return v && std::string(v) == "required";
}
#define NV_BUS_UNAVAILABLE(reason)           \
    do {                                     \
        if (BusRequired()) FAIL() << reason; \
        GTEST_SKIP() << reason;              \
    } while (0)

#ifdef NV_HAVE_ATSPI

using namespace nvtest::atspi;

// A row of a list as read: its name, its own text, and its cells' names
// and texts.
struct ReadRow {
    std::string name, text;
    std::vector<std::string> cellNames, cellTexts;
    std::string CellText(const std::string& cellName) const {
        for (std::size_t c = 0; c < cellNames.size(); ++c)
            if (cellNames[c] == cellName) return cellTexts[c];
        return "(no cell " + cellName + ")";
    }
};

ReadRow ReadListRow(AtspiAccessible* list, int row) {
    ReadRow r;
    Obj o = Child(list, row);
    if (!o) return r;
    r.name = Name(o.get());
    r.text = ReadText(o.get());
    for (int c = 0, n = ChildCount(o.get()); c < n; ++c) {
        Obj cell = Child(o.get(), c);
        if (!cell) continue;
        EXPECT_EQ(Role(cell.get()), ATSPI_ROLE_TABLE_CELL);
        r.cellNames.push_back(Name(cell.get()));
        r.cellTexts.push_back(ReadText(cell.get()));
    }
    return r;
}

// The shown list of that name of the application, or none.
Obj ShownList(AtspiAccessible* app, const std::string& name) {
    Obj found;
    Walk(app, [&](AtspiAccessible* o) {
        if (Role(o) != ATSPI_ROLE_TABLE || Name(o) != name || !Showing(o)) return true;
        found.reset(static_cast<AtspiAccessible*>(g_object_ref(o)));
        return false;
    });
    return found;
}

// Datagrams with the program's header, as a sender row sends them.
void SendHeaded(int port, int count, uint32_t& sequence) {
    nvtest::UdpSender to(port);
    uint8_t packet[1000] = {};
    for (int k = 0; k < count; ++k) {
        PacketHeader h;
        h.Magic = SENDER_MAGIC;
        h.Sequence = sequence++;
        h.Length = sizeof packet - PACKET_HEADER_SIZE;
        nv::WritePacketHeader(packet, h);
        to.Send(packet, sizeof packet);
    }
}

// A TCP port the test listens on, on every address: a row asking for it is
// refused.
class HeldTcpPort {
public:
    HeldTcpPort() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 1) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~HeldTcpPort() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// What a screen reader hears: the texts inserted by the program's text
// changes, by the name of the object that changed.
struct Heard {
    std::vector<std::pair<std::string, std::string>> inserted;
    bool Has(const std::string& name) const {
        for (const auto& [n, text] : inserted)
            if (n == name && !text.empty()) return true;
        return false;
    }
};

// The listener's copy of an event, freed here.
void Hear(AtspiEvent* event, void* data) {
    if (!event) return;
    if (event->type && std::string(event->type).rfind("object:text-changed:insert", 0) == 0) {
        const char* text =
            G_VALUE_HOLDS_STRING(&event->any_data) ? g_value_get_string(&event->any_data) : nullptr;
        static_cast<Heard*>(data)->inserted.emplace_back(event->source ? Name(event->source) : "",
                                                         text ? text : "");
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// Hands the reader the events that have arrived.
void Listen() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

const char* const kReceiverColumns[] = {"Rx Throughput", "Rx Volume", "Tx Throughput", "Tx Volume", "Jitter"};

TEST(AccessibilityBus, StatisticsListsReadAsAScreenReaderReadsThem) {
    for (const char* tool : {"Xvfb", "dbus-daemon"})
        if (!OnPath(tool)) NV_BUS_UNAVAILABLE(tool << " is not installed (scripts/install-deps installs it)");
    if (access("/usr/share/dbus-1/services/org.a11y.Bus.service", R_OK) != 0)
        NV_BUS_UNAVAILABLE("the accessibility bus launcher (at-spi2-core) is not installed");

    nvtest::PrivateHome home;
    Helper display;
    if (!display.Start({"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}))
        NV_BUS_UNAVAILABLE("Xvfb could not start a display here");
    nvtest::ScopedEnv displayEnv("DISPLAY", ":" + display.line());
    // The session bus, and through it the accessibility bus, see this
    // display (the launcher publishes the bus on it).
    Helper sessionBus;
    if (!sessionBus.Start({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"}))
        NV_BUS_UNAVAILABLE("dbus-daemon could not start a session bus here");
    nvtest::ScopedEnv busEnv("DBUS_SESSION_BUS_ADDRESS", sessionBus.line());
    unsetenv("AT_SPI_BUS_ADDRESS");

    // The reader first: the accessibility bus and its registry start now,
    // before the program looks for them.
    if (atspi_init() > 1) NV_BUS_UNAVAILABLE("libatspi could not reach the accessibility bus");
    Obj desktop(atspi_get_desktop(0));
    if (!desktop) NV_BUS_UNAVAILABLE("no accessibility registry on the bus");
    ChildCount(desktop.get());
    Heard heard;
    std::unique_ptr<AtspiEventListener, Unref> listener(atspi_event_listener_new(Hear, &heard, nullptr));
    // As a screen reader listens: to text and value changes.
    for (const char* kind : {"object:text-changed", "object:value-changed", "object:property-change"})
        ASSERT_TRUE(atspi_event_listener_register(listener.get(), kind, nullptr));

    // The program: receiver row #01 UDP on a free port, row #02 TCP on a
    // port the test holds, the rest disabled; sender row #01 to 127.0.0.1.
    nvtest::ScopedEnv boxes("NV_MESSAGE_CAPTURE_FILE", (home.home() / "boxes.log").string());
    nvtest::ScopedEnv events("NV_EVENTLOG_FILE", (home.home() / "events.log").string());
    nvtest::ScopedEnv qpa("QT_QPA_PLATFORM", "xcb");
    nvtest::ScopedEnv always("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    nv::Profile settings("Korvex", "NetvolleyV2Zentrel");
    settings.WriteInt("Settings", "RPCPort", nvtest::FreeLoopbackPort());
    settings.WriteInt("Settings", "StartingMode", 1);
    SetContextDefaults();
    g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    g_Context.RefreshTime = 1;
    for (auto& r : g_Context.ReceiverCnx) r.WorkingMode = nv::kModeDisable;
    const int udpPort = nvtest::FreeUdpLoopbackPort();
    HeldTcpPort held;
    ASSERT_GT(held.port(), 0);
    CnxParameters& receiving = g_Context.ReceiverCnx[0];
    receiving.Protocol = nv::kProtocolUdp;
    receiving.Port = udpPort;
    receiving.WorkingMode = nv::kModeAbsorber;
    CnxParameters& refused = g_Context.ReceiverCnx[1];
    refused.Protocol = nv::kProtocolTcp;
    refused.Port = held.port();
    refused.WorkingMode = nv::kModeAbsorber;
    nv::CopyToField(g_Context.SenderCnx[0].Address, "127.0.0.1");
    g_Context.SenderCnx[0].Port = 5001;
    const std::string context = (home.home() / "receiver.ctx").string();
    ASSERT_TRUE(nv::WriteContextFile(context, g_Context));
    nvtest::ChildProcesses children(home.home());
    // Its diagnostics (the accessibility bridge's among them) into a file.
    const std::filesystem::path diagnostics = home.home() / "stderr.log";
    const int saved = dup(2);
    const int file = open(diagnostics.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, 2);
    const pid_t pid = children.Start(NV_EXE_NetvolleyV2Zentrel, {"-CONTEXT:" + context, "-R"});
    dup2(saved, 2);
    close(saved);
    close(file);
    ASSERT_GT(pid, 0);

    // The program on the bus, with its main window.
    Obj app;
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0, n = ChildCount(desktop.get()); i < n && !app; ++i)
            if (Obj a = Child(desktop.get(), i);
                a && atspi_accessible_get_process_id(a.get(), nullptr) == static_cast<guint>(pid) &&
                ChildCount(a.get()) > 0)
                app = std::move(a);
        return app != nullptr || !children.Alive(pid);
    })) << "the program never showed on the accessibility bus";
    ASSERT_NE(app, nullptr) << "the program ended: " << nvtest::ReadFileBytes(home.home() / "boxes.log");
    // Every read goes to the program, as it is now.
    atspi_accessible_set_cache_mask(app.get(), ATSPI_CACHE_NONE);

    // The receiver page, opened as a reader's user opens it: its tab pressed.
    Obj receiverTab = Find(app.get(), ATSPI_ROLE_PAGE_TAB, "Receiver - Traffic + Statistics");
    ASSERT_NE(receiverTab, nullptr);
    ASSERT_TRUE(Press(receiverTab.get()));
    Obj list;
    ReadRow first, second, third;
    uint32_t sequence = 0;
    const std::regex volume(R"(\d+(\.\d+)? (B|kB|MB|GB))"), rate(R"(\d+(\.\d+)? [kMG]?b/s)");
    const bool read = WaitFor([&] {
        SendHeaded(udpPort, 20, sequence);
        Listen();
        if (!list) list = ShownList(app.get(), "Statistics (based on application data)");
        if (!list) return false;
        first = ReadListRow(list.get(), 0);
        second = ReadListRow(list.get(), 1);
        const std::string received = first.CellText("Rx Volume, connection #01");
        // The rate shows once the row's first measuring window has closed,
        // which a loaded machine can put off past the first bytes.
        return second.text == "Problem: the requested port is already used." &&
               std::regex_match(received, volume) && std::stod(received) > 0 &&
               std::regex_match(first.CellText("Rx Throughput, connection #01"), rate);
    });
    ASSERT_NE(list, nullptr) << "no shown statistics list";
    EXPECT_TRUE(read) << "row #01: " << first.CellText("Rx Volume, connection #01")
                      << "; row #02: " << second.text;

    // Its figures are heard as they change.
    EXPECT_TRUE(WaitFor([&] {
        SendHeaded(udpPort, 20, sequence);
        Listen();
        return heard.Has("Rx Volume, connection #01");
    })) << heard.inserted.size()
        << " texts heard";

    // 16 rows, named by their number; the cells named by their column (one
    // line) and row, each giving the text drawn.
    ASSERT_EQ(ChildCount(list.get()), 16);
    third = ReadListRow(list.get(), 2);
    EXPECT_EQ(ReadListRow(list.get(), 15).name, "Connection #16");
    const ReadRow* rows[] = {&first, &second, &third};
    for (int r = 0; r < 3; ++r) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ", connection #%02d", r + 1);
        SCOPED_TRACE(rows[r]->name);
        EXPECT_EQ(rows[r]->name, "Connection #0" + std::to_string(r + 1));
        ASSERT_EQ(rows[r]->cellNames.size(), std::size(kReceiverColumns));
        for (std::size_t c = 0; c < std::size(kReceiverColumns); ++c)
            EXPECT_EQ(rows[r]->cellNames[c], kReceiverColumns[c] + std::string(suffix));
    }
    // The list is a table: a reader moves by row and column and reads each
    // column's heading (the heading over the list) with its cells.
    {
        std::unique_ptr<AtspiTable, Unref> table(atspi_accessible_get_table_iface(list.get()));
        ASSERT_NE(table, nullptr) << "the list offers no table";
        EXPECT_EQ(atspi_table_get_n_rows(table.get(), nullptr), 16);
        ASSERT_EQ(atspi_table_get_n_columns(table.get(), nullptr), int(std::size(kReceiverColumns)));
        for (int c = 0; c < int(std::size(kReceiverColumns)); ++c) {
            SCOPED_TRACE(kReceiverColumns[c]);
            EXPECT_EQ(Take(atspi_table_get_column_description(table.get(), c, nullptr)), kReceiverColumns[c]);
            Obj heading(atspi_table_get_column_header(table.get(), c, nullptr));
            EXPECT_EQ(heading ? Name(heading.get()) : "(no heading)", kReceiverColumns[c]);
            Obj cell(atspi_table_get_accessible_at(table.get(), 2, c, nullptr));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(Name(cell.get()), kReceiverColumns[c] + std::string(", connection #03"));
            EXPECT_EQ(ReadText(cell.get()), third.cellTexts.at(std::size_t(c)));
        }
    }
    EXPECT_TRUE(std::regex_match(first.CellText("Rx Throughput, connection #01"), rate))
        << first.CellText("Rx Throughput, connection #01");
    EXPECT_EQ(first.text, "") << "a row of figures has no text over the row";
    EXPECT_EQ(third.text, "Connection has been disabled.");
    for (const std::string& t : second.cellTexts) EXPECT_EQ(t, "") << "the refused row draws no figure";

    // Names on one line everywhere in the program's window; the column
    // headings among them; each receiver row's Browse button names its row.
    // Descriptions (the tooltips) are read as plain text, not as markup.
    std::vector<std::string> broken, markup;
    std::set<std::string> names;
    std::string firstBrowseTip;
    const std::regex tag("<[a-zA-Z/]");
    Walk(app.get(), [&](AtspiAccessible* o) {
        const std::string name = Name(o);
        if (name.find('\n') != std::string::npos) broken.push_back(name);
        names.insert(name);
        const std::string description = Take(atspi_accessible_get_description(o, nullptr));
        if (std::regex_search(description, tag)) markup.push_back(name + ": " + description);
        if (name == "Browse, connection #01") firstBrowseTip = description;
        if (Role(o) == ATSPI_ROLE_TABLE && name.empty()) broken.push_back("(a table without a name)");
        return true;
    });
    std::string markupList;
    for (const std::string& m : markup) markupList += "[" + m + "] ";
    EXPECT_TRUE(markup.empty()) << "descriptions with markup: " << markupList;
    EXPECT_EQ(firstBrowseTip.rfind("Connection #01\nAbsorber\n", 0), 0u) << firstBrowseTip;
    std::string brokenList;
    for (const std::string& b : broken) brokenList += "[" + b + "] ";
    EXPECT_TRUE(broken.empty()) << "names on several lines or missing: " << brokenList;
    for (const char* heading : kReceiverColumns) EXPECT_TRUE(names.count(heading)) << heading;
    EXPECT_FALSE(names.count("Browse")) << "a Browse button without its row";
    for (int r = 1; r <= 16; ++r) {
        char name[40];
        std::snprintf(name, sizeof name, "Browse, connection #%02d", r);
        EXPECT_TRUE(names.count(name)) << name;
    }

    // The sender page's destination list, opened the same way.
    Obj senderTab = Find(app.get(), ATSPI_ROLE_PAGE_TAB, "Sender - Traffic + Statistics");
    ASSERT_NE(senderTab, nullptr);
    ASSERT_TRUE(Press(senderTab.get()));
    ReadRow destination;
    EXPECT_TRUE(WaitFor([&] {
        Obj destinations = ShownList(app.get(), "Destinations");
        if (destinations) destination = ReadListRow(destinations.get(), 0);
        return destination.CellText("IP Address or Host Name, connection #01") == "127.0.0.1" &&
               destination.CellText("Port, connection #01") == "5001";
    })) << destination.CellText("IP Address or Host Name, connection #01")
        << " " << destination.CellText("Port, connection #01");

    // The pages' column headings open menus: they read as column headings
    // with a menu, never as a field to type in.
    for (const char* heading : {"IP Address or Host Name", "Port", "Protocol"}) {
        std::set<AtspiRole> roles;
        Walk(app.get(), [&](AtspiAccessible* o) {
            if (Name(o) == heading) roles.insert(Role(o));
            return true;
        });
        EXPECT_TRUE(roles.count(ATSPI_ROLE_COLUMN_HEADER) || roles.count(ATSPI_ROLE_TABLE_COLUMN_HEADER)) << heading;
        EXPECT_FALSE(roles.count(ATSPI_ROLE_TEXT) || roles.count(ATSPI_ROLE_ENTRY)) << heading << " reads as a field";
    }

    // Nothing the program announced was refused by the bridge.
    EXPECT_EQ(nvtest::ReadFileBytes(diagnostics).find("qt.accessibility.atspi"), std::string::npos)
        << nvtest::ReadFileBytes(diagnostics).substr(0, 2000);

    for (const char* kind : {"object:text-changed", "object:value-changed", "object:property-change"})
        atspi_event_listener_deregister(listener.get(), kind, nullptr);
    listener.reset();
    app.reset();
    desktop.reset();
    atspi_exit();
}

// ---------------------------------------------------------------------------
// Every window of both programs as a screen reader meets it (the tool's
// command pages in each of their modes among them): each focusable control
// has a name, no field is named by its own value, by the title of the group
// around it or by a label of another group, the fields of a table are named
// by their own labels, no two fields of a window share a name, no control's
// name has a blank at its end, painted pictures read with their text, a
// refused value reads as refused with its reason, and exclusive choices read
// as radio buttons.

// The exclusive choices each window shows (its scene, then the choices).
struct WindowChoices {
    const char* scene;
    std::vector<std::string> exclusive;
};
const WindowChoices kExclusiveChoices[] = {
    {"Gen-SenderParameters", {"Unitary Mode", "Automatic Mode"}},
    {"Gen-ConfigCnx", {"Use IPv4 only", "Use IPv6 only", "Automatically selected"}},
    {"Gen-ParameterUnitary", {"Packets Generator", "Mathematical Law", "File to send", "Yes", "No"}},
    {"Gen-GeneralParameters", {"Use Scientific Representation of counters e.g. 1.2e7"}},
    {"Gen-Assistant-OneOrTwo", {"I use only one PC (Sender and Receiver)"}},
    {"Gen-Assistant-Role", {"Generate traffic (Sender)?", "Receive traffic (Receiver)?"}},
    {"Gen-Throughput", {"Tx", "Rx"}},
    {"Tool-EditCommand-Wait", {"Period", "Duration"}},
    {"Tool-EditionOptions", {"Work with UTC Date/Time", "Work with Local Date/Time"}},
    {"Tool-ResultsOptions",
     {"Automatically save results in one file", "Automatically save results in two files"}},
    {"Tool-EditCommand-Sender-02", {"Load a new context", "Load a context file"}},
    {"Tool-EditCommand-Sender-07",
     {"Refresh time for the GUI display (1 to 60 seconds)", "Throughput sampling period (1 to 60 seconds)"}},
    {"Tool-EditCommand-Receiver-08",
     {"Refresh time for the GUI display (1 to 60 seconds)", "Throughput sampling period (1 to 60 seconds)"}},
};

bool IsField(AtspiRole r) {
    switch (r) {
        case ATSPI_ROLE_ENTRY:
        case ATSPI_ROLE_TEXT:
        case ATSPI_ROLE_PASSWORD_TEXT:
        case ATSPI_ROLE_SPIN_BUTTON:
        case ATSPI_ROLE_COMBO_BOX:
        case ATSPI_ROLE_LIST:
        case ATSPI_ROLE_LIST_BOX:
        case ATSPI_ROLE_TREE:
        case ATSPI_ROLE_TREE_TABLE:
        case ATSPI_ROLE_TABLE:
            return true;
        default:
            return false;
    }
}

// The values a field shows: its text, and for a combo box its choices.
std::set<std::string> Values(AtspiAccessible* o) {
    std::set<std::string> values;
    if (const std::string text = ReadText(o); text != "(none)" && !text.empty()) values.insert(text);
    if (Role(o) == ATSPI_ROLE_COMBO_BOX && ChildCount(o) > 0)
        if (Obj popup = Child(o, 0))
            for (int i = 0, n = std::min(ChildCount(popup.get()), 64); i < n; ++i)
                if (Obj item = Child(popup.get(), i)) values.insert(Name(item.get()));
    return values;
}

// What a reader would find wrong in the shown part of a window, one line
// each; groups: the titles of the groups around o.
void Judge(AtspiAccessible* o, std::vector<std::string> groups, std::vector<std::string>& faults) {
    if (!Has(o, ATSPI_STATE_SHOWING)) return;
    const AtspiRole role = Role(o);
    const std::string name = Name(o);
    const std::string what = Take(atspi_accessible_get_role_name(o, nullptr)) + " \"" + name + "\"";
    const bool focusable = Has(o, ATSPI_STATE_FOCUSABLE);
    if (focusable && name.empty()) faults.push_back(what + " has no name");
    if (focusable && IsField(role) && !name.empty()) {
        if (Values(o).count(name)) faults.push_back(what + " is named by its own value");
        for (const std::string& g : groups)
            if (g == name) faults.push_back(what + " is named by the title of its group");
    }
    if ((role == ATSPI_ROLE_PANEL || role == ATSPI_ROLE_GROUPING) && !name.empty()) groups.push_back(name);
    // A table's rows are read through the table itself.
    if (role == ATSPI_ROLE_TABLE || role == ATSPI_ROLE_COMBO_BOX) return;
    for (int i = 0, n = ChildCount(o); i < n; ++i)
        if (Obj c = Child(o, i)) Judge(c.get(), groups, faults);
}

// A shown control as the walk over a window meets it: where it stands in
// the window, and the groups around it.
struct Seen {
    AtspiRole role;
    std::string name, what;
    bool focusable, leaf;
    AtspiRect* at;  // in the window's coordinates
};

AtspiRect* Extents(AtspiAccessible* o) {
    std::unique_ptr<AtspiComponent, Unref> c(atspi_accessible_get_component_iface(o));
    return c ? atspi_component_get_extents(c.get(), ATSPI_COORD_TYPE_WINDOW, nullptr) : nullptr;
}

void Gather(AtspiAccessible* o, std::vector<Seen>& seen) {
    if (!Has(o, ATSPI_STATE_SHOWING)) return;
    const AtspiRole role = Role(o);
    const int children = ChildCount(o);
    seen.push_back({role, Name(o), Take(atspi_accessible_get_role_name(o, nullptr)) + " \"" + Name(o) + "\"",
                    Has(o, ATSPI_STATE_FOCUSABLE), children == 0, Extents(o)});
    if (role == ATSPI_ROLE_TABLE || role == ATSPI_ROLE_COMBO_BOX) return;
    for (int i = 0; i < children; ++i)
        if (Obj c = Child(o, i)) Gather(c.get(), seen);
}

bool Inside(const AtspiRect* outer, const AtspiRect* inner) {
    return outer && inner && inner->x >= outer->x && inner->y >= outer->y &&
           inner->x + inner->width <= outer->x + outer->width && inner->y + inner->height <= outer->y + outer->height;
}

// The smallest named group whose frame holds r: where r stands, for the eye.
const Seen* GroupOf(const std::vector<Seen>& seen, const AtspiRect* r) {
    const Seen* best = nullptr;
    for (const Seen& g : seen)
        if ((g.role == ATSPI_ROLE_PANEL || g.role == ATSPI_ROLE_GROUPING) && !g.name.empty() && Inside(g.at, r) &&
            (!best || long(g.at->width) * g.at->height < long(best->at->width) * best->at->height))
            best = &g;
    return best;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// What a reader would find wrong with the names of the shown part of a
// window: a control's name with a blank at either end; a field named by no
// word, by a label of another group, or by a name another field of the
// window has too; a control without a caption of its own (a progress bar,
// a picture) named by the title of its group.
void JudgeNames(AtspiAccessible* window, std::vector<std::string>& faults) {
    std::vector<Seen> seen;
    Gather(window, seen);
    const auto entry = [](AtspiRole r) {
        return r == ATSPI_ROLE_ENTRY || r == ATSPI_ROLE_TEXT || r == ATSPI_ROLE_SPIN_BUTTON ||
               r == ATSPI_ROLE_COMBO_BOX;
    };
    std::map<std::string, int> fieldNames;
    for (const Seen& s : seen)
        if (s.focusable && entry(s.role)) ++fieldNames[s.name];
    for (const Seen& s : seen) {
        if (s.focusable && !s.name.empty() && (Blank(s.name.front()) || Blank(s.name.back())))
            faults.push_back(s.what + " has a blank at an end of its name");
        const Seen* group = GroupOf(seen, s.at);
        // A control without a caption of its own (a progress bar, a picture)
        // is not named by the group it stands in.
        const bool uncaptioned = s.role == ATSPI_ROLE_PROGRESS_BAR || s.role == ATSPI_ROLE_IMAGE ||
                                 s.role == ATSPI_ROLE_SLIDER || s.role == ATSPI_ROLE_FILLER;
        if (uncaptioned && group && s.name == group->name)
            faults.push_back(s.what + " is named by the title of its group");
        if (!s.focusable || !IsField(s.role) || s.name.empty()) continue;
        if (std::none_of(s.name.begin(), s.name.end(), [](char c) { return std::isalnum(uint8_t(c)); }))
            faults.push_back(s.what + " is named by no word");
        if (entry(s.role) && fieldNames[s.name] > 1)
            faults.push_back(s.what + ": " + std::to_string(fieldNames[s.name]) +
                             " fields have this name (name the group too)");
        for (const Seen& c : seen)
            if (&c != &s && c.name == s.name && c.role == ATSPI_ROLE_LABEL && GroupOf(seen, c.at) != group)
                faults.push_back(s.what + " is named by a label of another group");
    }
    for (Seen& s : seen) g_free(s.at);
}

// The painted pictures each window shows (its scene, then the picture's
// name, empty for any): each reads as a picture with its name and what it
// shows in words.
struct ShownPicture {
    const char* scene;
    const char* name;
};
const ShownPicture kPictures[] = {{"Gen-Throughput", "Throughput graph"}, {"Gen-LawEditor-Theory", ""}};

std::string PictureFault(AtspiAccessible* window, const std::string& name) {
    bool found = false;
    Walk(window, [&](AtspiAccessible* o) {
        if (Role(o) != ATSPI_ROLE_IMAGE || !Has(o, ATSPI_STATE_SHOWING) || Name(o).empty()) return true;
        if (!name.empty() && Name(o) != name) return true;
        found = !Take(atspi_accessible_get_description(o, nullptr)).empty();
        return !found;
    });
    return found ? "" : "no picture \"" + name + "\" with its text";
}

// Fields each named by its own label (with its group where like fields
// stand in several groups), as a reader meets them in these windows: the
// scene, then the names its shown fields must have.
struct OwnNames {
    const char* scene;
    std::vector<std::string> fields;
};
const OwnNames kOwnNames[] = {
    {"Gen-ParameterUnitary",
     {"Packets number (0 to 99,999,999)", "Fixed, Packet Contents", "Randomized min, Packet Contents",
      "Fixed, Data Size", "Randomized min, Data Size", "Increasing / Decreasing step, Data Size",
      "Fixed, Inter Packet Delay", "Inter packet delay law", "Data volume law", "Time To Live (TTL) Value",
      "DSCP Value (0x00 to 0x3F)", "Mean Throughput value in kb/s (8 to 999,999)",
      "Mean Throughput value in Pkts/s (1 to 99,999)"}},
    {"Tool-EditCommand-Receiver-07-Generator", {"Port:", "Data Size (in bytes)", "IPD (in ms)"}},
    {"Tool-EditCommand-Receiver-07-Generator-MeanThroughput",
     {"Data Size (in bytes)", "IPD (in ms)", "Mean throughput value (kb/s)"}},
    {"Tool-EditCommand-SetAndStart-AllLimits", {"DSCP value", "Mean throughput value (kb/s)"}},
};

std::string MissingNames(AtspiAccessible* window, const std::vector<std::string>& fields) {
    std::set<std::string> named;
    Walk(window, [&](AtspiAccessible* o) {
        if (IsField(Role(o)) && Has(o, ATSPI_STATE_SHOWING)) named.insert(Name(o));
        return true;
    });
    std::string missing;
    for (const std::string& f : fields)
        if (!named.count(f)) missing += " \"" + f + "\"";
    return missing.empty() ? "" : "no field named" + missing;
}

// The refused values each window shows (its scene, then the field): the
// field's description says it is refused, and why (Qt 6.4 has no
// invalid-entry state to show).
struct RefusedField {
    const char* scene;
    const char* field;
};
const RefusedField kRefusedFields[] = {{"Gen-ParameterUnitary-Refused", "Fixed, Data Size"}};

std::string RefusalFault(AtspiAccessible* window, const std::string& field) {
    Obj f;
    Walk(window, [&](AtspiAccessible* o) {
        if (Name(o) != field || !IsField(Role(o))) return true;
        f.reset(static_cast<AtspiAccessible*>(g_object_ref(o)));
        return false;
    });
    if (!f) return "no field \"" + field + "\"";
    const std::string description = Take(atspi_accessible_get_description(f.get(), nullptr));
    if (description.rfind("Value refused: ", 0) != 0)
        return "\"" + field + "\" does not read as refused with its reason: \"" + description + "\"";
    return "";
}

// Check boxes that enable a field (its scene, the box, the field): the
// action a screen reader's "activate" calls on the box enables the field as
// a click or Space does, and a second one greys it again. Read after the
// window's other checks: the action changes the window.
struct BoxEnablesField {
    const char* scene;
    const char* box;
    const char* field;
};
const BoxEnablesField kBoxesEnableFields[] = {
    {"Tool-EditCommand-SetAndStart", "Mean throughput per connection (in kb/s, min. is 8 kb/s)",
     "Mean throughput value (kb/s)"},
    {"Tool-EditCommand-SetAndStart", "Volume per connection", "Volume per connection"},
    {"Gen-ParameterUnitary", "Use value", "Mean Throughput value in kb/s (8 to 999,999)"},
};

Obj ShownNamed(AtspiAccessible* window, const std::string& name, bool (*role)(AtspiRole)) {
    Obj found;
    Walk(window, [&](AtspiAccessible* o) {
        if (Name(o) != name || !role(Role(o)) || !Has(o, ATSPI_STATE_SHOWING)) return true;
        found.reset(static_cast<AtspiAccessible*>(g_object_ref(o)));
        return false;
    });
    return found;
}

bool Usable(AtspiAccessible* o) {
    return Has(o, ATSPI_STATE_ENABLED) && Has(o, ATSPI_STATE_SENSITIVE);
}

// Calls the box's own action (the bridge offers the toggle, press or click
// of the button); the names it offers when it has none of these.
std::string Activate(AtspiAccessible* box) {
    std::unique_ptr<AtspiAction, Unref> action(atspi_accessible_get_action_iface(box));
    if (!action) return "no action";
    std::string offered;
    for (int i = 0, n = atspi_action_get_n_actions(action.get(), nullptr); i < n; ++i) {
        std::string name = Take(atspi_action_get_action_name(action.get(), i, nullptr));
        offered += " \"" + name + "\"";
        for (char& c : name) c = static_cast<char>(std::tolower(uint8_t(c)));
        if (name == "toggle" || name == "press" || name == "click")
            return atspi_action_do_action(action.get(), i, nullptr) ? "" : "its action \"" + name + "\" failed";
    }
    return "no toggle, press or click among its actions:" + offered;
}

std::string BoxFault(AtspiAccessible* window, const BoxEnablesField& b) {
    const std::string box = std::string("the box \"") + b.box + "\"";
    Obj check = ShownNamed(window, b.box, [](AtspiRole r) { return r == ATSPI_ROLE_CHECK_BOX; });
    Obj field = ShownNamed(window, b.field, IsField);
    if (!check || !field) return std::string("no ") + (check ? "field \"" + std::string(b.field) + "\"" : box);
    if (Has(check.get(), ATSPI_STATE_CHECKED) || Usable(field.get()))
        return box + " is checked or its field usable before it is pressed";
    for (const bool on : {true, false}) {
        if (const std::string f = Activate(check.get()); !f.empty()) return box + ": " + f;
        if (!WaitFor([&] { return Has(check.get(), ATSPI_STATE_CHECKED) == on; }, 5s))
            return box + " did not " + (on ? "check" : "clear") + " by its action";
        if (!WaitFor([&] { return Usable(field.get()) == on; }, 5s))
            return box + (on ? " checked by its action left its field grey"
                             : " cleared by its action left its field usable");
    }
    return "";
}

// The roles of the shown controls of that name in the window.
void RolesOf(AtspiAccessible* o, const std::string& name, std::set<AtspiRole>& roles) {
    if (!Has(o, ATSPI_STATE_SHOWING)) return;
    if (Name(o) == name) roles.insert(Role(o));
    for (int i = 0, n = ChildCount(o); i < n; ++i)
        if (Obj c = Child(o, i)) RolesOf(c.get(), name, roles);
}
std::set<AtspiRole> RolesOf(AtspiAccessible* window, const std::string& name) {
    std::set<AtspiRole> roles;
    RolesOf(window, name, roles);
    return roles;
}

// A program that shows its windows one by one: reads a line per window.
class WindowHost {
public:
    WindowHost(nvtest::ChildProcesses& children, const std::string& exe, const std::filesystem::path& log) {
        int to[2], from[2];
        if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) return;
        const int saved[3] = {dup(0), dup(1), dup(2)};
        const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(to[0], 0);
        dup2(from[1], 1);
        dup2(err, 2);
        pid_ = children.Start(exe, {});
        for (int fd = 0; fd < 3; ++fd) {
            dup2(saved[fd], fd);
            close(saved[fd]);
        }
        close(err);
        close(to[0]);
        close(from[1]);
        in_ = to[1];
        out_ = from[0];
    }
    ~WindowHost() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
    }
    pid_t pid() const { return pid_; }
    // The next line, within 90 s (the statistics windows run traffic
    // first); empty when none comes.
    std::string Next() {
        std::string line;
        pollfd p{out_, POLLIN, 0};
        char c;
        while (poll(&p, 1, 90'000) == 1 && read(out_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    void Go() { (void)!write(in_, "\n", 1); }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
};

// The shown top-level window of that title of the program's application.
Obj ShownWindow(AtspiAccessible* desktop, pid_t pid, const std::string& title) {
    Obj found;
    WaitFor(
        [&] {
            for (int i = 0, n = ChildCount(desktop); i < n && !found; ++i) {
                Obj app = Child(desktop, i);
                if (!app || atspi_accessible_get_process_id(app.get(), nullptr) != static_cast<guint>(pid))
                    continue;
                for (int w = 0, m = ChildCount(app.get()); w < m && !found; ++w)
                    if (Obj win = Child(app.get(), w);
                        win && Name(win.get()) == title && Has(win.get(), ATSPI_STATE_SHOWING))
                        found = std::move(win);
            }
            return found != nullptr;
        },
        20s);
    return found;
}

TEST(AccessibilityBus, EveryWindowNamesItsFieldsAndReadsItsChoicesAsRadioButtons) {
    if (!OnPath("dbus-daemon"))
        NV_BUS_UNAVAILABLE("dbus-daemon is not installed (scripts/install-deps installs it)");
    if (access("/usr/share/dbus-1/services/org.a11y.Bus.service", R_OK) != 0)
        NV_BUS_UNAVAILABLE("the accessibility bus launcher (at-spi2-core) is not installed");
    nvtest::PrivateHome home;
    nvtest::XvfbOpenbox display("nv-a11y-walk");
    if (!display.SkipReason().empty()) NV_BUS_UNAVAILABLE(display.SkipReason());
    Helper sessionBus;
    if (!sessionBus.Start({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"}))
        NV_BUS_UNAVAILABLE("dbus-daemon could not start a session bus here");
    nvtest::ScopedEnv busEnv("DBUS_SESSION_BUS_ADDRESS", sessionBus.line());
    unsetenv("AT_SPI_BUS_ADDRESS");
    if (atspi_init() > 1) NV_BUS_UNAVAILABLE("libatspi could not reach the accessibility bus");
    Obj desktop(atspi_get_desktop(0));
    if (!desktop) NV_BUS_UNAVAILABLE("no accessibility registry on the bus");
    ChildCount(desktop.get());
    nvtest::ScopedEnv always("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    nvtest::ScopedEnv boxes("NV_MESSAGE_CAPTURE_FILE", (home.home() / "boxes.log").string());
    nvtest::ScopedEnv events("NV_EVENTLOG_FILE", (home.home() / "events.log").string());

    std::vector<std::string> faults, seen;
    nvtest::ChildProcesses children(home.home());
    for (const char* exe : {NV_EXE_generator_windows_host, NV_EXE_tool_windows_host}) {
        const std::filesystem::path log =
            home.home() / (std::filesystem::path(exe).filename().string() + ".log");
        WindowHost host(children, exe, log);
        ASSERT_GT(host.pid(), 0);
        for (std::string line = host.Next(); line != "done"; line = host.Next()) {
            ASSERT_EQ(line.rfind("shown ", 0), 0u)
                << exe << " ended: " << nvtest::ReadFileBytes(log).substr(0, 2000);
            const std::string scene = line.substr(6, line.find('\t') - 6),
                              title = line.substr(line.find('\t') + 1);
            seen.push_back(scene);
            Obj window = ShownWindow(desktop.get(), host.pid(), title);
            if (!window) {
                faults.push_back(scene + ": the window \"" + title + "\" is not on the bus");
            } else {
                std::vector<std::string> found;
                Judge(window.get(), {}, found);
                JudgeNames(window.get(), found);
                for (const OwnNames& n : kOwnNames)
                    if (scene == n.scene)
                        if (const std::string f = MissingNames(window.get(), n.fields); !f.empty()) found.push_back(f);
                for (const ShownPicture& p : kPictures)
                    if (scene == p.scene)
                        if (const std::string f = PictureFault(window.get(), p.name); !f.empty()) found.push_back(f);
                for (const RefusedField& r : kRefusedFields)
                    if (scene == r.scene)
                        if (const std::string f = RefusalFault(window.get(), r.field); !f.empty())
                            found.push_back(f);
                for (const WindowChoices& w : kExclusiveChoices)
                    if (scene == w.scene)
                        for (const std::string& choice : w.exclusive) {
                            const std::set<AtspiRole> roles = RolesOf(window.get(), choice);
                            if (!roles.count(ATSPI_ROLE_RADIO_BUTTON) || roles.count(ATSPI_ROLE_CHECK_BOX))
                                found.push_back(
                                    "the choice \"" + choice + "\" reads as " +
                                    (roles.count(ATSPI_ROLE_CHECK_BOX) ? "a check box" : "no radio button"));
                        }
                for (const BoxEnablesField& b : kBoxesEnableFields)
                    if (scene == b.scene)
                        if (const std::string f = BoxFault(window.get(), b); !f.empty()) found.push_back(f);
                for (const std::string& f : std::set<std::string>(found.begin(), found.end()))
                    faults.push_back(scene + ": " + f);
            }
            host.Go();
        }
    }
    for (const WindowChoices& w : kExclusiveChoices)
        EXPECT_NE(std::find(seen.begin(), seen.end(), w.scene), seen.end()) << w.scene << " never showed";
    for (const BoxEnablesField& b : kBoxesEnableFields)
        EXPECT_NE(std::find(seen.begin(), seen.end(), b.scene), seen.end()) << b.scene << " never showed";
    for (const char* scene :
         {"Gen-ParameterUnitary-Refused", "Gen-LawEditor-Theory", "Gen-FileDownloading", "Gen-Throughput",
          "Tool-EditCommand-Receiver-07-Generator", "Tool-EditCommand-Receiver-07-Generator-MeanThroughput",
          "Tool-EditCommand-SetAndStart-AllLimits"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), scene), seen.end()) << scene << " never showed";
    EXPECT_GE(seen.size(), 20u);
    std::string all;
    for (const std::string& f : faults) all += "  " + f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
    desktop.reset();
    atspi_exit();
}

// Under Qt's GTK 3 desktop theme the generator is one application on the
// bus, as under any other theme: GTK, which the theme plugin initialises,
// does not list the process a second time.
TEST(AccessibilityBus, TheGeneratorIsListedOnceUnderTheGtkTheme) {
    for (const char* tool : {"Xvfb", "dbus-daemon"})
        if (!OnPath(tool)) NV_BUS_UNAVAILABLE(tool << " is not installed (scripts/install-deps installs it)");
    if (access("/usr/share/dbus-1/services/org.a11y.Bus.service", R_OK) != 0)
        NV_BUS_UNAVAILABLE("the accessibility bus launcher (at-spi2-core) is not installed");
    nvtest::PrivateHome home;
    Helper display;
    if (!display.Start({"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}))
        NV_BUS_UNAVAILABLE("Xvfb could not start a display here");
    nvtest::ScopedEnv displayEnv("DISPLAY", ":" + display.line());
    Helper sessionBus;
    if (!sessionBus.Start({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"}))
        NV_BUS_UNAVAILABLE("dbus-daemon could not start a session bus here");
    nvtest::ScopedEnv busEnv("DBUS_SESSION_BUS_ADDRESS", sessionBus.line());
    unsetenv("AT_SPI_BUS_ADDRESS");
    if (atspi_init() > 1) NV_BUS_UNAVAILABLE("libatspi could not reach the accessibility bus");
    Obj desktop(atspi_get_desktop(0));
    if (!desktop) NV_BUS_UNAVAILABLE("no accessibility registry on the bus");

    nvtest::ScopedEnv boxes("NV_MESSAGE_CAPTURE_FILE", (home.home() / "boxes.log").string());
    nvtest::ScopedEnv events("NV_EVENTLOG_FILE", (home.home() / "events.log").string());
    nvtest::ScopedEnv qpa("QT_QPA_PLATFORM", "xcb");
    nvtest::ScopedEnv theme("QT_QPA_PLATFORMTHEME", "gtk3");
    nvtest::ScopedEnv gnome("XDG_CURRENT_DESKTOP", "GNOME");
    nvtest::ScopedEnv always("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    nv::Profile settings("Korvex", "NetvolleyV2Zentrel");
    settings.WriteInt("Settings", "RPCPort", nvtest::FreeLoopbackPort());
    SetContextDefaults();
    g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    const std::string context = (home.home() / "plain.ctx").string();
    ASSERT_TRUE(nv::WriteContextFile(context, g_Context));
    nvtest::ChildProcesses children(home.home());
    const pid_t pid = children.Start(NV_EXE_NetvolleyV2Zentrel, {"-CONTEXT:" + context});
    ASSERT_GT(pid, 0);
    // Entries of the program's process, and whether one shows a window.
    auto entries = [&](bool* withWindow) {
        int n = 0;
        for (int i = 0, all = ChildCount(desktop.get()); i < all; ++i)
            if (Obj a = Child(desktop.get(), i);
                a && atspi_accessible_get_process_id(a.get(), nullptr) == static_cast<guint>(pid)) {
                ++n;
                if (ChildCount(a.get()) > 0) *withWindow = true;
            }
        return n;
    };
    bool window = false;
    ASSERT_TRUE(WaitFor([&] {
        window = false;
        entries(&window);
        return window || !children.Alive(pid);
    })) << "the program never showed on the accessibility bus";
    ASSERT_TRUE(window) << "the program ended: " << nvtest::ReadFileBytes(home.home() / "boxes.log");
    // GTK registers while the program starts, before its windows show.
    EXPECT_EQ(entries(&window), 1) << "the program is listed more than once";
    desktop.reset();
    atspi_exit();
}

#else

TEST(AccessibilityBus, TheGeneratorIsListedOnceUnderTheGtkTheme) {
    NV_BUS_UNAVAILABLE("built without libatspi (libatspi2.0-dev; scripts/install-deps installs it)");
}
TEST(AccessibilityBus, StatisticsListsReadAsAScreenReaderReadsThem) {
    NV_BUS_UNAVAILABLE("built without libatspi (libatspi2.0-dev; scripts/install-deps installs it)");
}
TEST(AccessibilityBus, EveryWindowNamesItsFieldsAndReadsItsChoicesAsRadioButtons) {
    NV_BUS_UNAVAILABLE("built without libatspi (libatspi2.0-dev; scripts/install-deps installs it)");
}

#endif

}  // namespace
