/*
 * Reads and writes an INI file while keeping its comments, blank lines and order. Load splits the
 * file into sections of lines; each line holds its raw text, which Serialise writes out again, and
 * for a setting also its key and value. Outside a batch, an access first compares the file's stamp
 * with the loaded one and reloads when they differ, so changes made by other programs are picked
 * up. A write alters the lines in memory and saves at once, or leaves the saving to the outermost
 * open Batch. After a failed read, writes are refused until a reload succeeds.
 */
#include "base/SettingsStore.h"
#include "base/AppPaths.h"
#include "base/StringUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>

#include "base/AppPaths.h"

namespace varkona {

namespace {

constexpr std::string_view kFileName = "Varkona.ini";

// Ignores the case of ASCII letters only, whatever the locale, so "view" finds "View"; other bytes
// must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// A header line "[name]" (spaces around it allowed); nullopt for other lines.
std::optional<std::string_view> HeaderName(std::string_view line) {
    const auto t = TrimBlanks(line);
    if (t.size() < 2 || t.front() != '[') {
        return std::nullopt;
    }
    const auto close = t.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    // "[ View ] note" gives "View"; what follows the bracket does not count.
    return TrimBlanks(t.substr(1, close - 1));
}

std::string ErrnoText(const char* what, const std::filesystem::path& p, int err) {
    return std::string(what) + " " + p.string() + ": " + std::strerror(err);
}

// The whole file, or nullopt with the reason. Only a regular file up to
// maxBytes is read; a FIFO or a device is opened without waiting and refused.
std::optional<std::string> ReadSettingsFile(const std::filesystem::path& path,
                                            std::uint64_t maxBytes, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> text;
    // The checks use the open descriptor rather than the path, so they apply to the very file that
    // is read.
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        reason = "it is a folder";
    } else if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        reason = "larger than " + std::to_string(maxBytes >> 20) + " MB";
    } else {
        std::string data;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                reason = std::strerror(errno);
                break;
            }
            if (n == 0) {
                // Only reaching the end of the file gives a result; an error or too much data
                // leaves it empty and sets the reason.
                text = std::move(data);
                break;
            }
            data.append(buf, static_cast<std::size_t>(n));
            // The file may have grown since fstat, so the limit is tested again as data arrives.
            if (data.size() > maxBytes) {
                reason = "larger than " + std::to_string(maxBytes >> 20) + " MB";
                break;
            }
        }
    }
    ::close(fd);
    return text;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : path(std::move(file)) {
    Load();
}

SettingsStore::~SettingsStore() = default;

std::filesystem::path SettingsStore::DefaultPath() {
    auto dir = ConfigDir();
    if (!dir) {
        // An empty path means there is no file: Load starts with nothing and Save fails with a
        // message.
        return {};
    }
    return *dir / kFileName;
}

// A missing file still gives a stamp, which Load takes as an empty store; nullopt means the file
// could not be examined. Since stat follows links, the stamp describes the file a link leads to,
// the same one Save replaces.
std::optional<SettingsStore::FileStamp> SettingsStore::Stamp() const {
    FileStamp stamp;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return stamp;
        }
        return std::nullopt;
    }
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.mtimeSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    stamp.mtimeNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return stamp;
}

void SettingsStore::Load() {
    if (path.empty()) {
        sections.clear();
        readable = true;
        return;
    }
    // The stamp is taken before the contents are read, so a change made during the reading shows
    // up as a difference at the next access.
    const auto stamp = Stamp();
    if (stamp && !stamp->exists) {
        sections.clear();
        loadedStamp = *stamp;
        readable = true;
        readError.clear();
        return;
    }
    std::string reason = "cannot see it";
    std::optional<std::string> contents;
    if (stamp) {
        contents = ReadSettingsFile(path, kMaxFileBytes, reason);
    }
    if (!contents) {
        // Keep whatever was read before; never overwrite what we could not read.
        readable = false;
        readError = path.string() + ": " + reason;
        return;
    }
    std::string text = std::move(*contents);
    // A UTF-8 byte order mark would stick to the first line and hide its header or key. It is
    // dropped and not written back.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }

    // The first section has no header and collects the lines above the first one; Find and Set
    // skip it by that empty header.
    std::vector<Section> parsed(1);
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        const bool last = end == std::string::npos;
        if (last) {
            end = text.size();
        }
        std::string_view line(text.data() + pos, end - pos);
        // Files with CRLF line ends are read too; the next save writes plain line feeds.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        pos = last ? text.size() : end + 1;

        if (auto name = HeaderName(line)) {
            parsed.push_back(Section{std::string(*name), std::string(line), {}});
            continue;
        }
        Line entry{std::string(line), {}, {}};
        const auto t = TrimBlanks(line);
        const auto eq = t.find('=');
        // Blank lines, comments and lines without a key keep an empty key and live on as raw text
        // only. The first '=' splits, so "a = b=c" has the key "a" and the value "b=c".
        if (!t.empty() && t.front() != ';' && t.front() != '#' && eq != std::string_view::npos &&
            !TrimBlanks(t.substr(0, eq)).empty()) {
            entry.key = std::string(TrimBlanks(t.substr(0, eq)));
            entry.value = std::string(TrimBlanks(t.substr(eq + 1)));
        }
        parsed.back().lines.push_back(std::move(entry));
    }
    sections = std::move(parsed);
    loadedStamp = *stamp;
    readable = true;
    readError.clear();
}

void SettingsStore::RefreshIfChanged() {
    // A reload during a batch would discard changes that are not saved yet.
    if (batchDepth > 0 || path.empty()) {
        return;
    }
    const auto stamp = Stamp();
    // After a failed read every access tries again, even with an unchanged stamp, so the store
    // recovers once the file can be read.
    if (!readable || !stamp || !(*stamp == loadedStamp)) {
        Load();
    }
}

// Returns the first match. Sections of the same name act as one: a key not found in the first is
// looked for in the next. The pointer holds only until the sections are changed or reloaded.
const SettingsStore::Line* SettingsStore::Find(std::string_view section,
                                               std::string_view key) const {
    for (const auto& s : sections) {
        if (s.header.empty() || !SameName(s.name, section)) {
            continue;
        }
        for (const auto& l : s.lines) {
            if (!l.key.empty() && SameName(l.key, key)) {
                return &l;
            }
        }
    }
    return nullptr;
}

std::optional<std::string> SettingsStore::ReadRaw(std::string_view section, std::string_view key) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    if (section.empty() || key.empty()) {
        return std::nullopt;
    }
    RefreshIfChanged();
    if (const Line* l = Find(section, key)) {
        return l->value;
    }
    return std::nullopt;
}

// Takes an optional minus and the digits after it, and stops at the first other character: "12abc"
// gives 12, while "+5" and an empty text give 0.
std::int32_t SettingsStore::ParseInt(std::string_view text) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // Magnitude limit: 2^31 for negatives, 2^31 - 1 otherwise.
    const std::int64_t limit =
        negative ? std::int64_t{1} << 31 : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        magnitude = magnitude * 10 + (c - '0');
        // Clamping at every digit keeps the 64-bit sum from overflowing, however long the text is.
        // 2147483648 becomes 2147483647, while -2147483648 is kept.
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::int32_t SettingsStore::ReadInt(std::string_view section, std::string_view key,
                                    std::int32_t fallback) {
    auto raw = ReadRaw(section, key);
    return raw ? ParseInt(*raw) : fallback;
}

bool SettingsStore::ReadBool(std::string_view section, std::string_view key, bool fallback) {
    auto raw = ReadRaw(section, key);
    return raw ? ParseBool(*raw) : fallback;
}

std::string SettingsStore::ReadString(std::string_view section, std::string_view key,
                                      std::string_view fallback) {
    auto raw = ReadRaw(section, key);
    return raw ? std::move(*raw) : std::string(fallback);
}

bool SettingsStore::WriteInt(std::string_view section, std::string_view key, std::int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool SettingsStore::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool SettingsStore::WriteString(std::string_view section, std::string_view key,
                                std::string_view value) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    // These would not read back as written: a line break starts a new line, ']' ends the header
    // early, '=' splits the key, and a key beginning with '[', ';' or '#' can turn its line into a
    // header or a comment. The refusal does not set lastError.
    if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';' ||
        key.front() == '#') {
        return false;
    }
    return Set(section, key, std::string(value));
}

bool SettingsStore::Set(std::string_view section, std::string_view key, std::string value) {
    RefreshIfChanged();
    if (!readable) {
        lastError = "cannot read " + readError + "; it is left as it is";
        return false;
    }
    // Trailing blanks would be lost on reading; the value is stored trimmed.
    value = std::string(TrimBlanks(value));

    bool done = false;
    // Looks in the same order as Find, so the line changed is the one the next read returns. Later
    // duplicates stay as they are.
    for (auto& s : sections) {
        if (s.header.empty() || !SameName(s.name, section)) {
            continue;
        }
        for (auto& l : s.lines) {
            if (!l.key.empty() && SameName(l.key, key)) {
                // An equal value leaves the line's own spacing alone. When "Key = 1" gets the
                // value 2 it becomes "Key=2", with the key spelt as in the file.
                if (l.value != value) {
                    l.value = value;
                    l.raw = l.key + "=" + value;
                }
                done = true;
                break;
            }
        }
        if (done) {
            break;
        }
    }
    if (!done) {
        // A new key goes into the first section of that name, or into a section added at the end
        // of the file.
        Section* target = nullptr;
        for (auto& s : sections) {
            if (!s.header.empty() && SameName(s.name, section)) {
                target = &s;
                break;
            }
        }
        if (target == nullptr) {
            if (sections.empty()) {
                sections.emplace_back();
            }
            auto& prev = sections.back();
            // Puts a blank line before the new header, unless the file is empty or already ends in
            // a blank line.
            const bool fileEmpty = sections.size() == 1 && prev.lines.empty();
            if (!fileEmpty && (prev.lines.empty() ? !prev.header.empty()
                                                  : !TrimBlanks(prev.lines.back().raw).empty())) {
                prev.lines.push_back(Line{});
            }
            sections.push_back(Section{std::string(section), "[" + std::string(section) + "]", {}});
            // Taken after push_back, which may move the sections and leave older pointers and
            // references dangling.
            target = &sections.back();
        }
        // After the section's last non-blank line, so blank separators stay last.
        auto it = target->lines.end();
        while (it != target->lines.begin() && TrimBlanks(std::prev(it)->raw).empty()) {
            --it;
        }
        // Adding Z=2 to a section with the lines "A=1" and "" gives "A=1", "Z=2", "".
        target->lines.insert(it, Line{std::string(key) + "=" + value, std::string(key), value});
    }

    if (batchDepth > 0) {
        // Success means here only that the change is held in memory; the batch's Finish tells
        // whether it was saved.
        dirty = true;
        return true;
    }
    return Save();
}

std::string SettingsStore::Serialise() const {
    std::string out;
    for (const auto& s : sections) {
        if (!s.header.empty()) {
            out += s.header;
            out += '\n';
        }
        for (const auto& l : s.lines) {
            out += l.raw;
            out += '\n';
        }
    }
    return out;
}

// Writes a temporary file, flushes it and renames it over the target. The rename is atomic, so a
// reader meets either the old contents or the new, and a failure before it leaves the old file
// untouched. After a failure the changes remain in memory until a reload, and a later save can
// still write them.
bool SettingsStore::Save() {
    if (path.empty()) {
        lastError = "no settings folder (HOME is not set)";
        return false;
    }
    // Replace the file a symbolic link points to (even one not made yet),
    // not the link.
    const std::filesystem::path target = FollowLinks(path);
    const auto dir =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // mkstemp replaces the X's in place, so this string then holds the real name.
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        lastError = ErrnoText("cannot write to", dir, errno);
        return false;
    }
    // The target is replaced by a new file, which therefore has to take over the old permission
    // bits; a first file gets 0600.
    mode_t mode = 0600;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    }
    ::fchmod(fd, mode);

    const std::string text = Serialise();
    std::size_t written = 0;
    int err = 0;
    // write may accept only part of the text, so the loop goes on from the count it returned.
    while (written < text.size()) {
        const auto n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // The data has to reach the disk before the rename; otherwise a crash could leave the final
    // name on an incomplete file.
    if (err == 0 && ::fsync(fd) != 0) {
        err = errno;
    }
    // close runs even after an error, so the descriptor is not leaked, and the first error is the
    // one reported.
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    if (err == 0 && ::rename(tmpl.c_str(), target.c_str()) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(tmpl.c_str());
        lastError = ErrnoText("cannot write", target, err);
        return false;
    }
    // Flushing the folder helps the rename itself last through a crash. A failure here is not
    // reported, as the new file is already in place.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // The replacement has a new inode and time; recording them spares the next access a reload of
    // what was just written.
    if (auto stamp = Stamp()) {
        loadedStamp = *stamp;
    }
    lastError.clear();
    dirty = false;
    return true;
}

// Closes one batch level. With two nested batches the inner one only lowers the depth from 2 to 1;
// the outer one brings it to 0 and saves if a write took place.
bool SettingsStore::EndBatch() {
    if (batchDepth == 0) {
        return true;
    }
    if (--batchDepth > 0 || !dirty) {
        return true;
    }
    return Save();
}

SettingsStore::Batch::Batch(SettingsStore& s) : store(&s) {
    // This must come before the depth is raised, since RefreshIfChanged does nothing during a
    // batch.
    store->RefreshIfChanged();
    ++store->batchDepth;
}

SettingsStore::Batch::~Batch() {
    // The result is dropped here; a caller who needs to know whether the save worked calls Finish
    // first.
    Finish();
}

bool SettingsStore::Batch::Finish() {
    if (store == nullptr) {
        return true;
    }
    SettingsStore* s = store;
    // Cleared so that a second Finish, or the destructor after it, does not close a level that
    // belongs to another batch.
    store = nullptr;
    return s->EndBatch();
}

}  // namespace varkona
