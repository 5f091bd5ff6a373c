// The per-user settings store that stands in for the registry: keys named by backslash paths
// ("Software\Vellumcrag\Tarnwick\Settings") holding typed values (string, integer, Boolean,
// binary). Key and value names compare without regard to ASCII case and keep the case they were
// created with.
//
// Everything lives in one file, settings.ini, in SettingsDirectory(): one section per key, one
// value a line as name=type:data. Writers take a lock file, re-read the file, apply their changes
// and rename a temporary file over it, so two programs of the suite writing at once lose nothing
// and a crash never leaves half a file. Lines that do not parse are damage and skipped; so is a
// line of more than 1 MB (a binary value of more than 512 KB does not come back).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vc {

// Raised by the plain readers and writers of TRegistry (a missing integer, a value of another type,
// no open key, a read-only key). TSafeRegistry's readers turn it into the caller's default.
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TRegDataType { rdUnknown, rdString, rdInteger, rdBoolean, rdBinary };

// The folder of the settings file: the folder given to SetSettingsDirectory, else
// $VELLUMCRAG_CONFIG_DIR, else $XDG_CONFIG_HOME/vellumcrag, else ~/.config/vellumcrag.
std::filesystem::path SettingsDirectory();
// Points the store at another folder (tests use a temporary one); an empty path goes back to the
// environment.
void SetSettingsDirectory(const std::filesystem::path& folder);
std::filesystem::path SettingsFilePath();

// Told the first time settings cannot be written (the folder cannot be created or written, the
// disk is full, the file cannot be read), with the settings folder, so that a program can say so
// once when it saves its settings; later failures are not told again. Installing a handler (or
// none) starts over.
void SetSettingsWriteFailureHandler(std::function<void(const std::filesystem::path& folder)> handler);

namespace settings_detail {
struct Store;
struct Change;
}  // namespace settings_detail

class TRegistry {
public:
    TRegistry();
    // Writes what is still pending; errors are dropped here (use Flush to see them).
    virtual ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // A key path with a leading "\" is absolute; without one it is relative to the open key (or
    // absolute when none is open). Empty components are ignored.
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    // Writes pending changes and closes the key.
    void CloseKey();
    // Writes pending changes now. False when the settings file could not be read or written; the
    // changes then stay pending.
    bool Flush();
    // True (the default): changes are written when the key is closed, by Flush and when the object
    // goes; false: every change is written at once.
    bool LazyWrite = true;

    bool HasCurrentKey() const { return open_; }
    const std::string& CurrentPath() const { return currentPath_; }
    bool KeyExists(std::string_view key) const;
    // Creates the key and every key above it; true when it exists afterwards.
    bool CreateKey(std::string_view key);
    // Deletes the key with all its sub-keys and values; false when it does not exist.
    bool DeleteKey(std::string_view key);

    // Of the open key.
    bool HasSubKeys() const;
    std::vector<std::string> GetKeyNames() const;
    std::vector<std::string> GetValueNames() const;
    bool ValueExists(std::string_view name) const;
    bool DeleteValue(std::string_view name);
    TRegDataType GetDataType(std::string_view name) const;

    // ReadString gives "" for a missing value; the others raise ERegistryException for a missing
    // value. All raise it for a value of another type (integers and Booleans read as each other).
    std::string ReadString(std::string_view name) const;
    int32_t ReadInteger(std::string_view name) const;
    bool ReadBool(std::string_view name) const;
    std::string ReadBinaryData(std::string_view name) const;

    // Raise ERegistryException without an open key, on a read-only key, or (with LazyWrite off)
    // when the file cannot be written.
    void WriteString(std::string_view name, std::string_view value);
    void WriteInteger(std::string_view name, int32_t value);
    void WriteBool(std::string_view name, bool value);
    void WriteBinaryData(std::string_view name, std::string_view data);

private:
    std::string Resolve(std::string_view key) const;
    std::shared_ptr<const settings_detail::Store> View() const;
    void Record(settings_detail::Change change);
    void CheckWritable() const;
    void WriteValue(std::string_view name, TRegDataType type, std::string data);

    bool open_ = false;
    bool readOnly_ = false;
    std::string currentPath_;
    std::vector<settings_detail::Change> pending_;
    // The file's keys with the pending changes applied, kept while the file stays the same, so
    // that reading between many writes does not copy the whole store each time.
    mutable std::shared_ptr<settings_detail::Store> merged_;
    mutable std::shared_ptr<const settings_detail::Store> mergedBase_;
    mutable size_t mergedCount_ = 0;
};

}  // namespace vc
