#include "generator/config/context_validate.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "generator/config/law_rules.h"
#include "generator/config/row_value_rules.h"
#include "generator/config/setting_value_rules.h"
#include "platform/log/trace.h"
#include "platform/text/fixed_text.h"

namespace {

using nv::ContextFix;
using nv::ContextPart;

class Checker {
public:
    int fixes = 0;
    std::vector<ContextFix>* out = nullptr;
    ContextPart part = ContextPart::General;
    std::string scope;  // "Sender connection 3, ", "Volume law 2, ", or "" for the general fields

    // Keeps v when lo <= v <= hi, else replaces it by def.
    template <class T>
    void Range(T& v, long long lo, long long hi, T def, const char* what, const char* defName = nullptr) {
        const long long x = static_cast<long long>(v);
        if (x < lo || x > hi) Replace(v, def, what, defName);
    }

    template <class T>
    void Replace(T& v, T def, const char* what, const char* defName = nullptr) {
        std::string text = std::string(what) + ": " + std::to_string(static_cast<long long>(v)) +
                           ", replaced by " + std::to_string(static_cast<long long>(def));
        if (defName) text += std::string(" (") + defName + ")";
        v = def;
        Tell(text);
    }

    template <std::size_t N>
    void Text(char (&field)[N], const char* what) {
        if (strnlen(field, N) < N) return;
        field[N - 1] = '\0';
        Tell(std::string(what) + ": not ended within its " + std::to_string(N) + " bytes, cut to its first " +
             std::to_string(N - 1));
    }

    // One replacement: the trace line, and the entry the load tells.
    void Tell(const std::string& text) {
        Name(text, nv::FixKind::Replaced);
        ++fixes;
    }

    // A value kept as read that cannot be used: the trace line and the
    // entry (a law's text names its own place).
    void TellKept(const std::string& text) { Name(text, nv::FixKind::KeptLaw); }

    // A row's value kept as read that its field refuses.
    void TellKeptValue(const std::string& text) { Name(text, nv::FixKind::KeptValue); }

    // A setting kept as read that its dialog refuses.
    void TellKeptSetting(const std::string& text) { Name(text, nv::FixKind::KeptSetting); }

    void Scope(ContextPart p, std::string s) {
        part = p;
        scope = std::move(s);
    }

private:
    void Name(const std::string& text, nv::FixKind kind) {
        std::string line = scope + text;
        if (!line.empty()) line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        WriteTrace(TRACE_ERROR, "Context file: %s", line.c_str());
        if (out) out->push_back({part, line, kind});
    }
};

constexpr int32_t kSenderColumns[7] = {0, 2, 3, 4, 6, 7, 11};
constexpr int32_t kReceiverColumns[5] = {4, 6, 0, 2, 11};

// Sizes are not checked here: every size a row can give is refused with its
// range where it is used (the size fields, the start of a row, each packet).
void CheckGenerator(Checker& c, GeneratorParameters& g) {
    c.Range(g.GeneratorType, GENERATOR_LAW, GENERATOR_FILE, GENERATOR_PACKETS, "generator type", "packets");
    c.Range(g.VolumeLawIndex, -1, nv::kLawCount - 1, 0, "volume law index", "the first law");
    c.Range(g.DelayLawIndex, -1, nv::kLawCount - 1, 0, "delay law index", "the first law");
    c.Range(g.FillMode, MODE_FIXED, MODE_RAMP, MODE_FIXED, "fill mode", "fixed");
    c.Range(g.SizeMode, MODE_FIXED, MODE_RAMP, MODE_FIXED, "size mode", "fixed");
    c.Range(g.DelayMode, MODE_FIXED, MODE_LAW, MODE_FIXED, "delay mode", "fixed");
    c.Text(g.FileToSend, "file to send");
}

void CheckRow(Checker& c, CnxParameters& r, bool receiver, int i) {
    c.Scope(receiver ? ContextPart::Receiver : ContextPart::Sender,
            std::string(receiver ? "receiver" : "sender") + " connection " + std::to_string(i + 1) + ", ");
    c.Text(r.Address, "address");
    c.Text(r.Interface, "interface");
    c.Text(r.DataFileName, "data file");
    c.Range(r.IpVersion, nv::kIpVersion4, nv::kIpVersionAuto, nv::kIpVersionAuto, "IP version", "automatic");
    c.Range(r.Protocol, nv::kProtocolTcp, nv::kProtocolSctp, nv::kProtocolTcp, "protocol", "TCP");
    // ICMP exists only on sender rows.
    if (receiver && r.Protocol == nv::kProtocolIcmp)
        c.Replace(r.Protocol, nv::kProtocolTcp, "protocol", "TCP");
    c.Range(r.WorkingMode, nv::kModeAbsorber, nv::kModeDisable, nv::kModeAbsorber, "working mode",
            "absorber");
    CheckGenerator(c, r.Generator);
}

// The values each row keeps that its fields refuse: every one a sender row's
// dialog shows (whichever mode the context is in), a receiver row's when it
// generates.
void CheckRowValues(Checker& c, const CnxParameters& r, bool receiver, int i) {
    c.Scope(receiver ? ContextPart::Receiver : ContextPart::Sender,
            std::string(receiver ? "receiver" : "sender") + " connection " + std::to_string(i + 1) + ", ");
    const auto refused = receiver ? nv::RefusedReceiverValues(r) : nv::RefusedSenderValues(r, true);
    for (const nv::RefusedRowValue& v : refused) c.TellKeptValue(nv::RefusedRowValueText(v));
}

void CheckLaws(Checker& c, LawEntry (&table)[20], const char* name) {
    for (int i = 0; i < nv::kLawCount; ++i) {
        LawEntry& e = table[i];
        c.Scope(ContextPart::General, std::string(name) + " law " + std::to_string(i + 1) + ", ");
        c.Text(e.Name, "name");
        c.Text(e.Description, "description");
        if (e.Name[0] == '\0') continue;
        c.Range(e.Generator.Type, LAW_UNIFORM, LAW_GAUSS, LAW_UNIFORM, "type", "uniform");
    }
}

// The laws whose values the law editor refuses, named by their place once
// the table's gaps are closed (the place the law list shows).
void CheckLawValues(Checker& c, const LawEntry (&table)[20], const char* name, int tableKind) {
    c.Scope(ContextPart::General, "");
    for (int i = 0; i < nv::kLawCount; ++i) {
        const LawEntry& e = table[i];
        if (e.Name[0] == '\0') continue;
        const std::string reason = nv::UnusableLawReason(e.Generator, tableKind);
        if (reason.empty()) continue;
        std::string text = std::string(name) + " law " + std::to_string(i + 1) + " \"" +
                           std::string(nv::FieldText(e.Name)) + "\": " + reason;
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        c.TellKept(text);
    }
}

// Moves the named entries of a table together from entry 0 (the free entries
// after them, in their order), so that the law list's row i is entry i.
// newIndex[i] receives the new place of entry i. True when something moved.
bool CloseLawGaps(Checker& c, LawEntry (&table)[20], const char* name, int (&newIndex)[20]) {
    LawEntry named[20], free[20];
    int n = 0, f = 0;
    int freeAt[20];
    for (int i = 0; i < nv::kLawCount; ++i) {
        if (table[i].Name[0] != '\0') {
            newIndex[i] = n;
            named[n++] = table[i];
        } else {
            freeAt[f] = i;
            free[f++] = table[i];
        }
    }
    for (int k = 0; k < f; ++k) newIndex[freeAt[k]] = n + k;
    bool moved = false;
    for (int i = 0; i < nv::kLawCount; ++i) moved = moved || newIndex[i] != i;
    if (!moved) return false;
    for (int k = 0; k < n; ++k) table[k] = named[k];
    for (int k = 0; k < f; ++k) table[n + k] = free[k];
    // Every law and every choice of one is kept: a new order, not a
    // replaced value, so the trace alone says so.
    WriteTrace(TRACE_ERROR, "Context file: %s laws had free entries between named ones, moved together",
               name);
    ++c.fixes;
    return true;
}

void CloseAllLawGaps(Checker& c, ContextRecord& ctx) {
    int map[20];
    if (CloseLawGaps(c, ctx.StartTimeLaws, "start time", map))
        nv::RenumberLawIndexes(ctx, LAW_TABLE_START_TIME, map);
    if (CloseLawGaps(c, ctx.VolumeLaws, "volume", map)) nv::RenumberLawIndexes(ctx, LAW_TABLE_VOLUME, map);
    if (CloseLawGaps(c, ctx.DelayLaws, "delay", map)) nv::RenumberLawIndexes(ctx, LAW_TABLE_DELAY, map);
}

template <std::size_t N>
void CheckColumns(Checker& c, int32_t (&cols)[N], const int32_t (&defaults)[N], const char* what) {
    for (int32_t v : cols) {
        if (v >= -1 && v < nv::kColumnCount) continue;
        std::memcpy(cols, defaults, sizeof cols);
        c.Scope(ContextPart::General, std::string(what) + " statistics columns, ");
        c.Tell("column index: " + std::to_string(v) + ", replaced by the default columns");
        return;
    }
}

void CheckExport(Checker& c, ExportParameters& e, bool receiver) {
    c.Scope(receiver ? ContextPart::Receiver : ContextPart::Sender,
            std::string(receiver ? "receiver" : "sender") + " export, ");
    c.Text(e.FileName, "file name");
    c.Range(e.MaxSizeMB, 1, 999, 10, "maximum size (MB)");
}

// The settings kept as read that their dialogs refuse: the program uses
// them as they are, but for a port no socket can have, which the listener
// refuses.
void CheckSettingValues(Checker& c, const ContextRecord& ctx) {
    c.Scope(ContextPart::General, "");
    for (const nv::RefusedSetting& s : nv::RefusedSettings(ctx)) c.TellKeptSetting(nv::RefusedSettingText(s));
}

void CheckGeneral(Checker& c, ContextRecord& ctx) {
    c.Scope(ContextPart::General, "");
    c.Range(ctx.RefreshTime, 1, 60, 2u, "refresh time (s)");
    c.Range(ctx.SamplingPeriod, 1, 60, 5u, "sampling period (s)");
    c.Range(ctx.GraphRefreshTime, 1, 60, 2u, "graph refresh time (s)");
    c.Range(ctx.RegulatorWindow, 1, 60, 2u, "regulator window (s)");
    if (ctx.GraphScale != 10 && ctx.GraphScale != 100 && ctx.GraphScale != 1000 && ctx.GraphScale != 10000 &&
        ctx.GraphScale != nv::kGraphScaleUser)
        c.Replace(ctx.GraphScale, 10, "graph scale");
    c.Range(ctx.GraphSource, nv::kGraphSourceBoth, nv::kGraphSourceReceiver, nv::kGraphSourceBoth,
            "graph source", "both");
    for (auto& side : ctx.GraphSelection)
        for (uint8_t& drawn : side) c.Range(drawn, 0, 1, uint8_t{1}, "graph connection selection", "drawn");
    c.Range(ctx.GraphShowTx, 0, 1, uint8_t{1}, "graph direction");
    c.Range(ctx.GraphSumAll, 0, 1, uint8_t{0}, "graph sum of all connections");
    // The graph page raises the user scale to at least 0 .. 5; a lower end
    // that still reaches the upper one would leave an empty scale.
    if (std::max(ctx.GraphUserMin, 0) >= std::max(ctx.GraphUserMax, 5)) {
        c.Tell("graph user scale: " + std::to_string(ctx.GraphUserMin) + " to " +
               std::to_string(ctx.GraphUserMax) + ", replaced by 1 to 5");
        ctx.GraphUserMin = 1;
        ctx.GraphUserMax = 5;
    }
    c.Range(ctx.AutoVolumeLawIndex, -1, nv::kLawCount - 1, 0, "automatic volume law index", "the first law");
    c.Range(ctx.AutoStartLawIndex, -1, nv::kLawCount - 1, 0, "automatic start law index", "the first law");
    c.Text(ctx.FileTransferRemoteFile, "download remote file");
    c.Text(ctx.FileTransferLocalFile, "download local file");
    c.Text(ctx.FileTransferHost, "download host");
}

}  // namespace

namespace nv {

int ValidateContext(ContextRecord& ctx, std::vector<ContextFix>* fixes) {
    Checker c;
    c.out = fixes;
    CheckGeneral(c, ctx);
    CheckSettingValues(c, ctx);
    for (int i = 0; i < kCnxCount; ++i) CheckRow(c, ctx.SenderCnx[i], false, i);
    for (int i = 0; i < kCnxCount; ++i) CheckRow(c, ctx.ReceiverCnx[i], true, i);
    for (int i = 0; i < kCnxCount; ++i) CheckRowValues(c, ctx.SenderCnx[i], false, i);
    for (int i = 0; i < kCnxCount; ++i) CheckRowValues(c, ctx.ReceiverCnx[i], true, i);
    CheckLaws(c, ctx.StartTimeLaws, "start time");
    CheckLaws(c, ctx.VolumeLaws, "volume");
    CheckLaws(c, ctx.DelayLaws, "delay");
    CloseAllLawGaps(c, ctx);
    CheckLawValues(c, ctx.StartTimeLaws, "start time", LAW_TABLE_START_TIME);
    CheckLawValues(c, ctx.VolumeLaws, "volume", LAW_TABLE_VOLUME);
    CheckLawValues(c, ctx.DelayLaws, "delay", LAW_TABLE_DELAY);
    CheckColumns(c, ctx.SenderColumns, kSenderColumns, "sender");
    CheckColumns(c, ctx.ReceiverColumns, kReceiverColumns, "receiver");
    CheckExport(c, ctx.SenderExport, false);
    CheckExport(c, ctx.ReceiverExport, true);
    return c.fixes;
}

std::string ReplacementNotice(const std::vector<ContextFix>& fixes, const std::string& path, bool partial,
                              bool senderPart) {
    // A box of a readable height: the rest is counted, and each line is in
    // the trace.
    constexpr int kMaxLines = 20;
    // The lines of each kind, in the order of FixKind, under its heading.
    std::string lines[4];
    int told = 0, left = 0;
    for (const ContextFix& f : fixes) {
        if (partial && f.part != (senderPart ? ContextPart::Sender : ContextPart::Receiver)) continue;
        if (told == kMaxLines) {
            ++left;
            continue;
        }
        lines[static_cast<int>(f.kind)] += "\n" + f.text + ".";
        ++told;
    }
    if (told == 0) return {};
    const std::string file = "the context file [" + path + "]";
    const std::string headings[4] = {
        "Some values of " + file + " cannot be used and were replaced:",
        "Some laws of " + file +
            " cannot be used: a connection that draws from one is refused at its start until the law is "
            "corrected in the law editor:",
        "Some values of " + file +
            " are outside what their fields take: they are kept as read and shown red, and the connection is "
            "refused at its start until the value is corrected:",
        "Some settings of " + file +
            " are outside what their dialogs take: they are kept as read and shown red in the dialog until "
            "they are corrected:",
    };
    std::string text;
    for (int k = 0; k < 4; ++k) {
        if (lines[k].empty()) continue;
        if (!text.empty()) text += "\n\n";
        text += headings[k] + lines[k];
    }
    if (left > 0) text += "\n... and " + std::to_string(left) + " more.";
    return text;
}

}  // namespace nv
