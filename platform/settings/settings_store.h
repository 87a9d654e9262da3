#pragma once
// The settings store that stands in for the registry.
//
// A key path "SOFTWARE\<Company>\<Product>[\<Section>]" lands in the file
// <Company>/<Product>.conf of a scope:
//   current user:  $XDG_CONFIG_HOME (else $HOME/.config)       read and write
//   local machine: the first folder of $XDG_CONFIG_DIRS (else /etc/xdg)
//                  that holds the file                          read only
// and in the section named by the rest of the path ("" for the product key).
// Value names and sections are matched without regard to letter case.
//
// Every change re-reads the file under an advisory lock, then writes a
// temporary file and renames it over the old one, so processes that share
// the file never see half a file and never lose each other's values. The
// new file keeps the old one's permissions, a symbolic link stays a link
// (its target is written), and a file the person made read-only is never
// replaced: the change fails and the file stays as it is.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/settings/ini_document.h"

namespace nv {

enum class RegRoot { CurrentUser, LocalMachine };

struct KeyLocation {
    std::filesystem::path file;
    std::string section;
};

// Where a key path lands; nullopt for a path of another form. For the
// machine scope the file need not exist (the first candidate is returned).
std::optional<KeyLocation> LocateKey(RegRoot root, std::string_view keyPath);

class RegKey {
public:
    // Opens an existing key: its section exists (for a product key: its file
    // exists). Machine keys open for reading only (write refused).
    static std::optional<RegKey> Open(RegRoot root, std::string_view keyPath, bool forWrite);
    // Opens the user key, creating its file and section when missing.
    static std::optional<RegKey> Create(std::string_view keyPath);

    // The values as they are now, in file order.
    std::vector<RegValue> Values() const;
    std::optional<RegValue> Query(std::string_view name) const;
    bool SetDword(std::string_view name, uint32_t value) const;
    bool SetString(std::string_view name, std::string_view text) const;

    const KeyLocation& location() const { return loc_; }

private:
    RegKey(RegRoot root, KeyLocation loc, bool write) : root_(root), loc_(std::move(loc)), write_(write) {}
    bool Store(const RegValue& v) const;

    RegRoot root_;
    KeyLocation loc_;
    bool write_;
};

// The application profile of a program: the current user's
// "SOFTWARE\<company>\<app>" with one section per profile section.
class Profile {
public:
    Profile(std::string company, std::string app) : company_(std::move(company)), app_(std::move(app)) {}
    // The value as stored; nullopt when it (or its key) is missing.
    std::optional<RegValue> Get(std::string_view section, std::string_view entry) const;
    // A DWORD value read as signed; def when missing or not a DWORD.
    int32_t GetInt(std::string_view section, std::string_view entry, int32_t def) const;
    std::string GetString(std::string_view section, std::string_view entry, std::string_view def) const;
    bool WriteInt(std::string_view section, std::string_view entry, int32_t value) const;
    bool WriteString(std::string_view section, std::string_view entry, std::string_view text) const;
    std::string KeyPath(std::string_view section) const;

private:
    std::string company_;
    std::string app_;
};

// A run of look-ups and writes of a profile that reads its file once and
// writes it at most once (a program's start-up): later look-ups see the
// values written before them, and Save puts them all into the file as it is
// then, in one change.
class ProfileBatch {
public:
    explicit ProfileBatch(const Profile& profile);
    // The file as read (without the values written since).
    const IniDocument& document() const { return *doc_; }
    std::optional<RegValue> Get(std::string_view section, std::string_view entry) const;
    int32_t GetInt(std::string_view section, std::string_view entry, int32_t def) const;
    std::string GetString(std::string_view section, std::string_view entry, std::string_view def) const;
    void WriteInt(std::string_view section, std::string_view entry, int32_t value);
    void WriteString(std::string_view section, std::string_view entry, std::string_view text);
    // True when every value written is in the file.
    bool Save();

private:
    void Write(std::string_view section, RegValue v);

    Profile profile_;
    std::filesystem::path file_;
    std::shared_ptr<const IniDocument> doc_;
    std::vector<std::pair<std::string, RegValue>> changes_;
    bool failed_ = false;
};

// Called once, at the first change that could not be saved after this call,
// with a text that names the file and says why (each program traces it and
// writes it to its event log). Setting it again arms it again.
void SetSettingsSaveFailureReport(std::function<void(const std::string& text)> report);

// Low-level file access (also used by tests): the parsed file, empty when it
// is missing or unreadable (its first 64 MiB when it is larger). A file read
// again with the same bytes is not parsed again.
std::shared_ptr<const IniDocument> ReadSettingsDocument(const std::filesystem::path& file);
IniDocument ReadSettingsFile(const std::filesystem::path& file);

}  // namespace nv
