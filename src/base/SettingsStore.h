#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varkona {

// The sectioned key/value settings file ("Varkona.ini"):
//
//   [Section]
//   Key=value
//
// Section and key names match without regard to ASCII case; spaces and tabs
// around names and values are ignored. Everything the program does not know -
// other sections and keys, comments, lines that are neither - is kept as it
// stands and written back in place.
//
// The file is read when the store is made and read again whenever it changed on
// disk. Each write rewrites it whole through a temporary file in the same
// folder and a rename, so a crash never leaves half a file. Inside a Batch the
// writes collect in memory and reach the disk once, when the last Batch ends.
//
// A file that exists but cannot be read is never overwritten: writes fail
// until it can be read, so a settings file is never replaced by defaults.
// Only a regular file of at most kMaxFileBytes is read: a folder, a FIFO (never
// waited on), a device or a larger file in its place counts as unreadable, with
// the reason in ReadError(). A symbolic link is read and written through, also
// when its target does not exist yet.
// Write failures leave the file as it was and the values in memory.
class SettingsStore {
public:
    // A store for the file at `file`; an empty path gives a store that only
    // ever yields defaults and refuses writes.
    static constexpr std::uint64_t kMaxFileBytes = 4u << 20;

    explicit SettingsStore(std::filesystem::path file);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    ~SettingsStore();

    // "Varkona.ini" in the user's configuration folder (varkona::ConfigDir()),
    // or an empty path when there is none.
    static std::filesystem::path DefaultPath();

    const std::filesystem::path& Path() const { return path; }

    // The stored text for (section, key), trimmed; nullopt when absent.
    std::optional<std::string> ReadRaw(std::string_view section, std::string_view key);

    // The stored integer: an optional minus sign and the decimal digits that
    // follow, the rest ignored (a present value with no digits reads as 0);
    // `fallback` when the key is absent. Values beyond 32 bits saturate.
    std::int32_t ReadInt(std::string_view section, std::string_view key, std::int32_t fallback);

    // The stored on/off value: any integer other than 0 (as ReadInt parses it)
    // is on; `fallback` when the key is absent.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback);

    // The stored text as it stands in the file, or `fallback` when absent.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback);

    // Unconditional writes; false when the section or key is empty, or the
    // value cannot be stored (a line break in it), or the file cannot be
    // written (see LastError()). Inside a Batch they return true and fail, if
    // at all, when the Batch ends.
    bool WriteInt(std::string_view section, std::string_view key, std::int32_t value);
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Writes "1" for on, "0" for off.
    bool WriteBool(std::string_view section, std::string_view key, bool value);

    // The reason the last write to disk failed; empty after a good one.
    const std::string& LastError() const { return lastError; }
    // Why the file that exists could not be read ("<path>: <reason>"); empty
    // while it is read (or absent).
    const std::string& ReadError() const { return readError; }

    // Writes made while a Batch lives go to disk once, when the outermost
    // Batch ends; its Ok() then says whether that write succeeded.
    class Batch {
    public:
        explicit Batch(SettingsStore& store);
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();
        // Ends the batch now; returns whether the pending writes reached the file.
        bool Finish();

    private:
        SettingsStore* store;
    };

    // Parses an integer the way ReadInt does.
    static std::int32_t ParseInt(std::string_view text);
    // Parses an on/off value the way ReadBool does.
    static bool ParseBool(std::string_view text) { return ParseInt(text) != 0; }

private:
    struct Line {
        std::string raw;  // the line as read (for lines kept verbatim)
        std::string key;  // empty for lines that are not entries
        std::string value;
    };
    struct Section {
        std::string name;         // empty for lines before the first header
        std::string header;       // the header line as read
        std::vector<Line> lines;  // entries, comments, blank and unknown lines
    };
    struct FileStamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t mtimeSec = 0, mtimeNsec = 0;
        bool operator==(const FileStamp&) const = default;
    };

    void RefreshIfChanged();
    void Load();
    std::optional<FileStamp> Stamp() const;
    const Line* Find(std::string_view section, std::string_view key) const;
    bool Set(std::string_view section, std::string_view key, std::string value);
    bool Save();
    std::string Serialise() const;
    bool EndBatch();

    std::filesystem::path path;
    std::vector<Section> sections;
    FileStamp loadedStamp;
    bool readable = true;  // false: the file exists but could not be read
    std::string readError;
    int batchDepth = 0;
    bool dirty = false;
    std::string lastError;
};

}  // namespace varkona
