#include "generator/config/context_validate.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/log/trace.h"

namespace {

class Checker {
public:
    int fixes = 0;
    std::string scope;  // "sender cnx 3 ", "volume law 2 ", or "" for the general fields

    // Keeps v when lo <= v <= hi, else replaces it by def.
    template <class T>
    void Range(T& v, long long lo, long long hi, T def, const char* what) {
        const long long x = static_cast<long long>(v);
        if (x < lo || x > hi) Replace(v, def, what);
    }

    template <class T>
    void Replace(T& v, T def, const char* what) {
        WriteTrace(TRACE_ERROR, "Context file: %s%s %lld out of range, replaced by %lld", scope.c_str(), what,
                   static_cast<long long>(v), static_cast<long long>(def));
        v = def;
        ++fixes;
    }

    template <std::size_t N>
    void Text(char (&field)[N], const char* what) {
        if (strnlen(field, N) < N) return;
        WriteTrace(TRACE_ERROR, "Context file: %s%s is not terminated within its field, cut", scope.c_str(),
                   what);
        field[N - 1] = '\0';
        ++fixes;
    }
};

constexpr int32_t kMaxSize = 65535;
constexpr int32_t kSenderColumns[7] = {0, 2, 3, 4, 6, 7, 11};
constexpr int32_t kReceiverColumns[5] = {4, 6, 0, 2, 11};

void CheckGenerator(Checker& c, GeneratorParameters& g) {
    c.Range(g.GeneratorType, GENERATOR_LAW, GENERATOR_FILE, GENERATOR_PACKETS, "generator type");
    c.Range(g.VolumeLawIndex, -1, nv::kLawCount - 1, 0, "volume law index");
    c.Range(g.DelayLawIndex, -1, nv::kLawCount - 1, 0, "delay law index");
    c.Range(g.FillMode, MODE_FIXED, MODE_RAMP, MODE_FIXED, "fill mode");
    c.Range(g.SizeMode, MODE_FIXED, MODE_RAMP, MODE_FIXED, "size mode");
    c.Range(g.DelayMode, MODE_FIXED, MODE_LAW, MODE_FIXED, "delay mode");
    c.Range(g.SizeFixed, 0, kMaxSize, 1460, "data size");
    c.Range(g.SizeRandomMin, 0, kMaxSize, 128, "smallest random size");
    c.Range(g.SizeRandomMax, 0, kMaxSize, 1460, "largest random size");
    c.Range(g.SizeAlternateFirst, 0, kMaxSize, 128, "first alternated size");
    c.Range(g.SizeAlternateSecond, 0, kMaxSize, 1460, "second alternated size");
    c.Range(g.SizeRampMin, 0, kMaxSize, 1, "first ramp size");
    c.Range(g.SizeRampMax, 0, kMaxSize, 1460, "last ramp size");
    c.Text(g.FileToSend, "file to send");
}

void CheckRow(Checker& c, CnxParameters& r, bool receiver, int i) {
    c.scope = std::string(receiver ? "receiver" : "sender") + " cnx " + std::to_string(i + 1) + " ";
    c.Text(r.Address, "address");
    c.Text(r.Interface, "interface");
    c.Text(r.DataFileName, "data file");
    c.Range(r.IpVersion, nv::kIpVersion4, nv::kIpVersionAuto, nv::kIpVersionAuto, "IP version");
    c.Range(r.Protocol, nv::kProtocolTcp, nv::kProtocolSctp, nv::kProtocolTcp, "protocol");
    // ICMP exists only on sender rows.
    if (receiver && r.Protocol == nv::kProtocolIcmp) c.Replace(r.Protocol, nv::kProtocolTcp, "protocol");
    c.Range(r.WorkingMode, nv::kModeAbsorber, nv::kModeDisable, nv::kModeAbsorber, "working mode");
    CheckGenerator(c, r.Generator);
}

void CheckLaws(Checker& c, LawEntry (&table)[20], const char* name) {
    for (int i = 0; i < nv::kLawCount; ++i) {
        LawEntry& e = table[i];
        c.scope = std::string(name) + " law " + std::to_string(i) + " ";
        c.Text(e.Name, "name");
        c.Text(e.Description, "description");
        if (e.Name[0] != '\0') c.Range(e.Generator.Type, LAW_UNIFORM, LAW_GAUSS, LAW_UNIFORM, "type");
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
    WriteTrace(TRACE_ERROR, "Context file: %s laws had free entries between named ones, moved together", name);
    ++c.fixes;
    return true;
}

void RemapLawIndex(int32_t& index, const int (&newIndex)[20]) {
    if (index >= 0 && index < nv::kLawCount) index = newIndex[index];
}

void CloseAllLawGaps(Checker& c, ContextRecord& ctx) {
    c.scope.clear();
    int map[20];
    if (CloseLawGaps(c, ctx.StartTimeLaws, "start time", map)) RemapLawIndex(ctx.AutoStartLawIndex, map);
    if (CloseLawGaps(c, ctx.VolumeLaws, "volume", map)) {
        RemapLawIndex(ctx.AutoVolumeLawIndex, map);
        for (auto* rows : {ctx.SenderCnx, ctx.ReceiverCnx})
            for (int i = 0; i < nv::kCnxCount; ++i) RemapLawIndex(rows[i].Generator.VolumeLawIndex, map);
    }
    if (CloseLawGaps(c, ctx.DelayLaws, "delay", map))
        for (auto* rows : {ctx.SenderCnx, ctx.ReceiverCnx})
            for (int i = 0; i < nv::kCnxCount; ++i) RemapLawIndex(rows[i].Generator.DelayLawIndex, map);
}

template <std::size_t N>
void CheckColumns(Checker& c, int32_t (&cols)[N], const int32_t (&defaults)[N], const char* what) {
    for (int32_t v : cols) {
        if (v >= -1 && v < nv::kColumnCount) continue;
        WriteTrace(TRACE_ERROR, "Context file: %s column index %d out of range, default columns used", what,
                   v);
        std::memcpy(cols, defaults, sizeof cols);
        ++c.fixes;
        return;
    }
}

void CheckExport(Checker& c, ExportParameters& e, const char* part) {
    c.scope = std::string(part) + " export ";
    c.Text(e.FileName, "file name");
    c.Range(e.MaxSizeMB, 1, 999, 10, "maximum size");
}

}  // namespace

namespace nv {

int ValidateContext(ContextRecord& ctx) {
    Checker c;
    c.Range(ctx.RefreshTime, 1, 60, 2u, "refresh time");
    c.Range(ctx.SamplingPeriod, 1, 60, 5u, "sampling period");
    c.Range(ctx.GraphRefreshTime, 1, 60, 2u, "graph refresh time");
    c.Range(ctx.RegulatorWindow, 1, 60, 2u, "regulator window");
    if (ctx.GraphScale != 10 && ctx.GraphScale != 100 && ctx.GraphScale != 1000 && ctx.GraphScale != 10000 &&
        ctx.GraphScale != kGraphScaleUser)
        c.Replace(ctx.GraphScale, 10, "graph scale");
    c.Range(ctx.GraphSource, kGraphSourceBoth, kGraphSourceReceiver, kGraphSourceBoth, "graph source");
    for (auto& side : ctx.GraphSelection)
        for (uint8_t& drawn : side) c.Range(drawn, 0, 1, uint8_t{1}, "graph connection selection");
    c.Range(ctx.GraphShowTx, 0, 1, uint8_t{1}, "graph direction");
    c.Range(ctx.GraphSumAll, 0, 1, uint8_t{0}, "graph sum of all connections");
    // The graph page raises the user scale to at least 0 .. 5; a lower end
    // that still reaches the upper one would leave an empty scale.
    if (std::max(ctx.GraphUserMin, 0) >= std::max(ctx.GraphUserMax, 5)) {
        c.Replace(ctx.GraphUserMin, 1, "graph user minimum");
        c.Replace(ctx.GraphUserMax, 5, "graph user maximum");
    }
    c.Range(ctx.AutoVolumeLawIndex, -1, kLawCount - 1, 0, "automatic volume law index");
    c.Range(ctx.AutoStartLawIndex, -1, kLawCount - 1, 0, "automatic start law index");
    c.Range(ctx.AutoDataSize, 1, 65535, 1460, "automatic data size");
    c.Range(ctx.MaxPacketSize, 1, 65535, 1460u, "largest packet size");
    c.Text(ctx.FileTransferRemoteFile, "download remote file");
    c.Text(ctx.FileTransferLocalFile, "download local file");
    c.Text(ctx.FileTransferHost, "download host");
    for (int i = 0; i < kCnxCount; ++i) CheckRow(c, ctx.SenderCnx[i], false, i);
    for (int i = 0; i < kCnxCount; ++i) CheckRow(c, ctx.ReceiverCnx[i], true, i);
    CheckLaws(c, ctx.StartTimeLaws, "start time");
    CheckLaws(c, ctx.VolumeLaws, "volume");
    CheckLaws(c, ctx.DelayLaws, "delay");
    CloseAllLawGaps(c, ctx);
    CheckColumns(c, ctx.SenderColumns, kSenderColumns, "sender");
    CheckColumns(c, ctx.ReceiverColumns, kReceiverColumns, "receiver");
    CheckExport(c, ctx.SenderExport, "sender");
    CheckExport(c, ctx.ReceiverExport, "receiver");
    return c.fixes;
}

}  // namespace nv
