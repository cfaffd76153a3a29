#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "logbook/CurrentQso.h"

namespace varkona {

// The contact in the log bar that has not been saved yet, kept in a small file
// beside the log ("Varkona.unsaved") while the program runs, so that a crash,
// a kill or a power cut does not lose it: the next start puts it back into the
// bar. Saving or discarding the contact removes the file.
//
// The file is plain text, one "Key=Value" line per field (Call, Name, QTH,
// RstReceived, RstSent, Notes, TimeOn as YYYYMMDDHHMMSS UTC).
class UnsavedQsoFile {
public:
    explicit UnsavedQsoFile(std::filesystem::path path) : path_(std::move(path)) {}

    // The file kept beside the log at `log`.
    static std::filesystem::path BesideLog(const std::filesystem::path& log);

    // Keeps `qso` when it holds unsaved data, else removes the file. Writes
    // only when the text changed; the file is replaced whole (never half
    // written). False with the reason in *error when it cannot be written.
    bool Keep(const CurrentQso& qso, std::string* error = nullptr);
    // What the file holds; nothing when there is no file or it holds no field.
    std::optional<RestoredQso> Read() const;
    void Remove();

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::string written_;
};

// Replaces `target` with a file holding `text`, written beside it first and
// renamed over it, so the file is never half written. False with the reason
// in *error.
bool ReplaceFileWhole(const std::filesystem::path& target, const std::string& text,
                      std::string* error = nullptr);

// At most `maxBytes` of `path` when it is a regular file; nothing when it is
// missing, unreadable or anything else (a FIFO is never waited on, a device
// never read).
std::optional<std::string> ReadSmallRegularFile(const std::filesystem::path& path,
                                                std::size_t maxBytes);

// The text the file holds for `qso`.
std::string FormatUnsavedQso(const CurrentQso& qso);
// The contact in that text; nothing when it holds no field.
std::optional<RestoredQso> ParseUnsavedQso(const std::string& text);

}  // namespace varkona
