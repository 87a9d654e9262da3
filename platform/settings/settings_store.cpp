#include "platform/settings/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace nv {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

bool SafeFileName(const std::string& s) {
    return !s.empty() && s != "." && s != ".." && s.find('\0') == std::string::npos;
}

fs::path UserConfigHome() {
    const char* x = std::getenv("XDG_CONFIG_HOME");
    if (x && x[0] == '/') return x;
    const char* h = std::getenv("HOME");
    if (h && h[0] == '/') return fs::path(h) / ".config";
    // No usable environment: the account's own home, never a shared folder.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return fs::path(pw->pw_dir) / ".config";
    return {};
}

std::vector<fs::path> MachineConfigDirs() {
    std::vector<fs::path> dirs;
    const char* x = std::getenv("XDG_CONFIG_DIRS");
    std::string list = (x && x[0]) ? x : "/etc/xdg";
    std::size_t pos = 0;
    while (pos <= list.size()) {
        std::size_t end = list.find(':', pos);
        if (end == std::string::npos) end = list.size();
        std::string d = list.substr(pos, end - pos);
        if (!d.empty() && d[0] == '/') dirs.emplace_back(d);
        pos = end + 1;
    }
    if (dirs.empty()) dirs.emplace_back("/etc/xdg");
    return dirs;
}

// Key names are not case-sensitive: an existing folder or file whose name
// differs only in letter case is the same key.
fs::path MatchCase(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    if (fs::exists(dir / name, ec)) return dir / name;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (NameEquals(entry, name)) return it->path();
    }
    return dir / name;
}

fs::path ProductFile(const fs::path& scope, const std::string& company, const std::string& product) {
    return MatchCase(MatchCase(scope, company), product + ".conf");
}

// A settings file is small; past this size the rest is not read, and a file
// not read whole is never written over.
constexpr std::size_t kLargestFile = 64u << 20;

// Partial and NotAFile: the file is never written over.
enum class ReadResult { Missing, Whole, Partial, NotAFile };

ReadResult ReadWhole(const fs::path& file, std::string& out) {
    out.clear();
    // Opened without waiting, so that a FIFO or a device named as the
    // settings file cannot hold the program; only a regular file is read.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ReadResult::Missing;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::NotAFile;
    }
    if (st.st_size > 0) out.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), kLargestFile));
    ReadResult result = ReadResult::Whole;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (out.size() + static_cast<std::size_t>(n) > kLargestFile) {
            result = ReadResult::Partial;
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return result;
}

// The last text parsed of each file and its document. A document is a
// function of the bytes alone, so a run of look-ups in a file that stays the
// same reads the file each time but parses it once.
struct ParsedText {
    std::string bytes;
    std::shared_ptr<const IniDocument> doc;
};
std::mutex g_ParsedLock;
std::map<fs::path, ParsedText> g_Parsed;

std::shared_ptr<const IniDocument> Parsed(const fs::path& file, std::string bytes) {
    std::lock_guard<std::mutex> guard(g_ParsedLock);
    ParsedText& last = g_Parsed[file];
    if (last.doc && last.bytes == bytes) return last.doc;
    last.doc = std::make_shared<const IniDocument>(IniDocument::Parse(bytes));
    last.bytes = std::move(bytes);
    return last.doc;
}

// A document just written as bytes: the next look-up finds it parsed.
void RememberParsed(const fs::path& file, std::string bytes, IniDocument doc) {
    auto parsed = std::make_shared<const IniDocument>(std::move(doc));
    std::lock_guard<std::mutex> guard(g_ParsedLock);
    g_Parsed[file] = ParsedText{std::move(bytes), std::move(parsed)};
}

std::shared_ptr<const IniDocument> CurrentDocument(const fs::path& file, ReadResult* result = nullptr) {
    std::string bytes;
    const ReadResult r = ReadWhole(file, bytes);
    if (result) *result = r;
    return Parsed(file, std::move(bytes));
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::mutex g_WriteLock;  // threads of this process; the file lock covers other processes

std::mutex g_ReportLock;
std::function<void(const std::string&)> g_SaveFailureReport;
bool g_SaveFailureReported = false;

// The first change of this run that could not be saved is told once.
void ReportSaveFailure(const fs::path& file, const std::string& why) {
    std::function<void(const std::string&)> report;
    {
        std::lock_guard<std::mutex> g(g_ReportLock);
        if (g_SaveFailureReported || !g_SaveFailureReport) return;
        g_SaveFailureReported = true;
        report = g_SaveFailureReport;
    }
    report("The settings file '" + file.string() + "' could not be saved (" + why +
           "): it is left as it is, and the changes of this run are not kept in it.");
}

// The file a change is written to: the target of a symbolic link, so that
// the link stays a link.
fs::path WriteTarget(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_symlink(file, ec)) return file;
    const fs::path target = fs::canonical(file, ec);
    return ec ? file : target;
}

// Why an existing file must not be replaced: a person made it read-only (the
// write bits, which root passes by, or the access the user has). Empty: it may.
std::string Unwritable(const fs::path& file, mode_t* mode) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    *mode = st.st_mode & 07777;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(file.c_str(), W_OK) != 0)
        return "the file is read-only";
    return {};
}

std::string ErrnoText(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

// Writes bytes over file by temp + rename, keeping the file's permissions.
// Empty when done, else why not.
std::string ReplaceFile(const fs::path& file, const std::string& bytes) {
    mode_t mode = 0600;
    if (std::string why = Unwritable(file, &mode); !why.empty()) return why;
    fs::path tmp = file;
    tmp += ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return ErrnoText("a new file cannot be made in its folder");
    std::string why;
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0)
        why = ErrnoText("writing failed");
    if (::close(fd) != 0 && why.empty()) why = ErrnoText("writing failed");
    if (why.empty() && ::rename(tmp.c_str(), file.c_str()) != 0) why = ErrnoText("replacing failed");
    if (!why.empty()) ::unlink(tmp.c_str());
    return why;
}

// Re-reads the file, applies change, writes it back by temp + rename. A
// change that leaves the values as they were writes nothing.
template <class F>
bool UpdateFile(const fs::path& link, F&& change) {
    std::lock_guard<std::mutex> guard(g_WriteLock);
    const fs::path file = WriteTarget(link);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path lockPath = file;
    lockPath += ".lock";
    int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        ReportSaveFailure(file, ErrnoText("its folder cannot be written"));
        return false;
    }
    while (::flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::string bytes;
    const ReadResult read = ReadWhole(file, bytes);
    IniDocument doc = *Parsed(link, bytes);
    // Bytes that cannot be read as text are never written over; each
    // program's start-up tells them (LayoutFaultTexts).
    bool ok = doc.fault().empty() && change(doc);
    // A document that was not changed writes back the bytes it was read from.
    if (std::string after = ok ? doc.Serialize() : std::string(); ok && after != bytes) {
        const std::string why = read == ReadResult::Partial    ? "the file is larger than 64 MiB"
                                : read == ReadResult::NotAFile ? "it is not a regular file"
                                                               : ReplaceFile(file, after);
        ok = why.empty();
        if (ok) RememberParsed(link, std::move(after), std::move(doc));
        if (!ok) ReportSaveFailure(file, why);
    }
    ::flock(lockFd, LOCK_UN);
    ::close(lockFd);
    return ok;
}

}  // namespace

void SetSettingsSaveFailureReport(std::function<void(const std::string& text)> report) {
    std::lock_guard<std::mutex> g(g_ReportLock);
    g_SaveFailureReport = std::move(report);
    g_SaveFailureReported = false;
}

std::shared_ptr<const IniDocument> ReadSettingsDocument(const std::filesystem::path& file) {
    return CurrentDocument(file);
}

IniDocument ReadSettingsFile(const std::filesystem::path& file) {
    return *CurrentDocument(file);
}

std::optional<KeyLocation> LocateKey(RegRoot root, std::string_view keyPath) {
    std::vector<std::string> parts = SplitPath(keyPath);
    if (parts.size() < 3 || !NameEquals(parts[0], "SOFTWARE")) return std::nullopt;
    if (!SafeFileName(parts[1]) || !SafeFileName(parts[2])) return std::nullopt;
    KeyLocation loc;
    for (std::size_t i = 3; i < parts.size(); ++i) {
        if (!loc.section.empty()) loc.section.push_back('\\');
        loc.section += parts[i];
    }
    if (root == RegRoot::CurrentUser) {
        fs::path home = UserConfigHome();
        if (home.empty()) return std::nullopt;
        loc.file = ProductFile(home, parts[1], parts[2]);
        return loc;
    }
    std::vector<fs::path> dirs = MachineConfigDirs();
    for (const fs::path& d : dirs) {
        std::error_code ec;
        fs::path f = ProductFile(d, parts[1], parts[2]);
        if (fs::exists(f, ec)) {
            loc.file = f;
            return loc;
        }
    }
    loc.file = dirs.front() / parts[1] / (parts[2] + ".conf");
    return loc;
}

std::optional<RegKey> RegKey::Open(RegRoot root, std::string_view keyPath, bool forWrite) {
    if (root == RegRoot::LocalMachine && forWrite) return std::nullopt;
    std::optional<KeyLocation> loc = LocateKey(root, keyPath);
    if (!loc) return std::nullopt;
    ReadResult read = ReadResult::Missing;
    std::shared_ptr<const IniDocument> doc = CurrentDocument(loc->file, &read);
    if (read == ReadResult::Missing) return std::nullopt;
    if (!loc->section.empty() && !doc->HasSection(loc->section)) return std::nullopt;
    return RegKey(root, std::move(*loc), forWrite);
}

std::optional<RegKey> RegKey::Create(std::string_view keyPath) {
    std::optional<KeyLocation> loc = LocateKey(RegRoot::CurrentUser, keyPath);
    if (!loc) return std::nullopt;
    std::string section = loc->section;
    bool ok = UpdateFile(loc->file, [&](IniDocument& doc) {
        doc.EnsureSection(section);
        return true;
    });
    if (!ok) return std::nullopt;
    return RegKey(RegRoot::CurrentUser, std::move(*loc), true);
}

std::vector<RegValue> RegKey::Values() const {
    return CurrentDocument(loc_.file)->ValuesOf(loc_.section);
}

std::optional<RegValue> RegKey::Query(std::string_view name) const {
    const std::shared_ptr<const IniDocument> doc = CurrentDocument(loc_.file);
    const RegValue* v = doc->Find(loc_.section, name);
    if (!v) return std::nullopt;
    return *v;
}

bool RegKey::Store(const RegValue& v) const {
    if (!write_ || root_ != RegRoot::CurrentUser) return false;
    if (!IniDocument::ValidName(v.name)) return false;
    const std::string& section = loc_.section;
    return UpdateFile(loc_.file, [&](IniDocument& doc) { return doc.Set(section, v); });
}

bool RegKey::SetDword(std::string_view name, uint32_t value) const {
    RegValue v;
    v.name = std::string(name);
    v.type = RegType::Dword;
    v.dword = value;
    return Store(v);
}

bool RegKey::SetString(std::string_view name, std::string_view text) const {
    RegValue v;
    v.name = std::string(name);
    v.type = RegType::String;
    v.text = std::string(text);
    return Store(v);
}

std::string Profile::KeyPath(std::string_view section) const {
    std::string p = "SOFTWARE\\";
    p.append(company_).append(1, '\\').append(app_);
    if (!section.empty()) p.append(1, '\\').append(section);
    return p;
}

namespace {

std::optional<KeyLocation> ProfileKey(const Profile& profile, std::string_view section) {
    return LocateKey(RegRoot::CurrentUser, profile.KeyPath(section));
}

int32_t IntOf(const std::optional<RegValue>& v, int32_t def) {
    if (!v || v->type != RegType::Dword) return def;
    return static_cast<int32_t>(v->dword);
}

std::string StringOf(const std::optional<RegValue>& v, std::string_view def) {
    if (v && v->type == RegType::Dword && !v->written.empty()) return v->written;  // a text of digits
    if (!v || v->type != RegType::String) return std::string(def);
    return v->text;
}

std::optional<RegValue> FindIn(const IniDocument& doc, const std::string& section, std::string_view entry) {
    const RegValue* v = doc.Find(section, entry);
    if (!v) return std::nullopt;
    return *v;
}

}  // namespace

std::optional<RegValue> Profile::Get(std::string_view section, std::string_view entry) const {
    std::optional<KeyLocation> key = ProfileKey(*this, section);
    if (!key) return std::nullopt;
    return FindIn(*CurrentDocument(key->file), key->section, entry);
}

int32_t Profile::GetInt(std::string_view section, std::string_view entry, int32_t def) const {
    return IntOf(Get(section, entry), def);
}

std::string Profile::GetString(std::string_view section, std::string_view entry, std::string_view def) const {
    return StringOf(Get(section, entry), def);
}

bool Profile::WriteInt(std::string_view section, std::string_view entry, int32_t value) const {
    std::optional<RegKey> key = RegKey::Create(KeyPath(section));
    return key && key->SetDword(entry, static_cast<uint32_t>(value));
}

bool Profile::WriteString(std::string_view section, std::string_view entry, std::string_view text) const {
    std::optional<RegKey> key = RegKey::Create(KeyPath(section));
    return key && key->SetString(entry, text);
}

ProfileBatch::ProfileBatch(const Profile& profile)
    : profile_(profile), doc_(std::make_shared<const IniDocument>()) {
    if (std::optional<KeyLocation> key = ProfileKey(profile_, "")) {
        file_ = key->file;
        doc_ = CurrentDocument(file_);
    }
}

std::optional<RegValue> ProfileBatch::Get(std::string_view section, std::string_view entry) const {
    std::optional<KeyLocation> key = ProfileKey(profile_, section);
    if (!key || file_.empty()) return std::nullopt;
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it)
        if (NameEquals(it->first, key->section) && NameEquals(it->second.name, entry)) return it->second;
    return FindIn(*doc_, key->section, entry);
}

int32_t ProfileBatch::GetInt(std::string_view section, std::string_view entry, int32_t def) const {
    return IntOf(Get(section, entry), def);
}

std::string ProfileBatch::GetString(std::string_view section, std::string_view entry,
                                    std::string_view def) const {
    return StringOf(Get(section, entry), def);
}

void ProfileBatch::Write(std::string_view section, RegValue v) {
    std::optional<KeyLocation> key = ProfileKey(profile_, section);
    if (!key || file_.empty() || !IniDocument::ValidName(v.name)) {
        failed_ = true;
        return;
    }
    changes_.emplace_back(key->section, std::move(v));
}

void ProfileBatch::WriteInt(std::string_view section, std::string_view entry, int32_t value) {
    Write(section, RegValue{std::string(entry), RegType::Dword, static_cast<uint32_t>(value), "", ""});
}

void ProfileBatch::WriteString(std::string_view section, std::string_view entry, std::string_view text) {
    Write(section, RegValue{std::string(entry), RegType::String, 0, std::string(text), ""});
}

bool ProfileBatch::Save() {
    if (changes_.empty()) return !failed_;
    // The file as it is now, which another process may have changed since
    // it was read, takes the batch's values.
    const bool ok = UpdateFile(file_, [this](IniDocument& doc) {
        for (const auto& [section, v] : changes_)
            if (!doc.Set(section, v)) return false;
        return true;
    });
    changes_.clear();
    return ok && !failed_;
}

}  // namespace nv
