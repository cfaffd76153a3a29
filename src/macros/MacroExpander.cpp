/*
 * Turns a macro's text into the text to transmit and carries out the actions its tags ask for.
 * ExpandMacro wraps the text in a Work, then goes through a fixed sequence of tags, cutting each
 * from the macro's own pieces and putting values from the host in as data pieces. The sequence
 * matters: contact values and codes come first, file contents later, and some actions depend on
 * the sound state at their turn. A file named by a path is expanded by a recursive call with the
 * same host, so its actions run during that step. FindMissingOwnData can check a text beforehand
 * without performing anything.
 */
#include "macros/MacroExpander.h"

#include "base/AirText.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

namespace varkona {

namespace {

// The text being expanded, as pieces of the macro's own text and pieces of
// data put in for tags (contact fields, file contents, times, codes). Tags
// are looked for in the macro's own pieces only: whatever a value holds (a
// QTH captured off the air may hold "<TX>" or "<FILE:...>") stays text.
class Work {
public:
    explicit Work(std::string_view text) { pieces_.push_back({std::string(text), false}); }

    // Looks at one piece at a time, so a tag whose halves lie in two pieces does not count as
    // present.
    bool Contains(std::string_view tag) const {
        for (const auto& p : pieces_) {
            if (!p.data && p.text.find(tag) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Puts `value` as data in place of every occurrence of `tag`.
    void Replace(std::string_view tag, std::string_view value) {
        // Rebuilds the list instead of editing in place. "DE <MYCALL> K" becomes "DE " (own), the
        // call (data) and " K" (own). The tag must not be empty, because the scan moves on by its
        // length.
        std::vector<Piece> out;
        for (auto& p : pieces_) {
            if (p.data || p.text.find(tag) == std::string::npos) {
                out.push_back(std::move(p));
                continue;
            }
            std::size_t from = 0;
            for (auto at = p.text.find(tag); at != std::string::npos; at = p.text.find(tag, from)) {
                out.push_back({p.text.substr(from, at - from), false});
                out.push_back({std::string(value), true});
                from = at + tag.size();
            }
            // The rest after the last occurrence remains the macro's own text, so tags in it are
            // still found by later steps.
            out.push_back({p.text.substr(from), false});
        }
        pieces_ = std::move(out);
    }

    // Removes every occurrence of `tag`; true when there was one. The text on
    // either side stays apart, so a removal never joins a new tag.
    bool Remove(std::string_view tag) {
        if (!Contains(tag)) {
            return false;
        }
        // The empty data piece left behind is the separator: "<T<CLEARA>X>" becomes "<T" and "X>",
        // which the later search for "<TX>" does not match.
        Replace(tag, "");
        return true;
    }

    // Finds the first `opener` and the first '>' after it in the same piece;
    // returns the parameter between them and removes the whole tag, or
    // nullopt (text unchanged).
    std::optional<std::string> TakeParameter(std::string_view opener) {
        // Takes one tag per call. In "A<BAND:20m>B" the opener is at 1, the parameter starts at 7
        // and '>' is at 10, which gives "20m" and leaves "A" and "B" as separate pieces.
        for (auto& p : pieces_) {
            if (p.data) {
                continue;
            }
            const auto at = p.text.find(opener);
            if (at == std::string::npos) {
                continue;
            }
            const auto start = at + opener.size();
            const auto e = p.text.find('>', start);
            if (e == std::string::npos) {
                return std::nullopt;
            }
            std::string parameter = p.text.substr(start, e - start);
            // The text on either side stays apart (see Remove).
            std::string after = p.text.substr(e + 1);
            p.text.erase(at);
            // The index is taken before the insertion, which may move the vector's storage and
            // leave p dangling. Returning straight afterwards also keeps the loop from using its
            // invalidated iterators.
            const auto i = static_cast<std::ptrdiff_t>(&p - pieces_.data());
            pieces_.insert(pieces_.begin() + i + 1,
                           {{std::string(), true}, {std::move(after), false}});
            return parameter;
        }
        return std::nullopt;
    }

    // The first "<FILE:path>" whose '>' is the first one of its piece: the
    // path, and `expand` gives the data that takes the tag's place.
    template <typename Expand>
    void ReplaceFirstFileTag(Expand expand) {
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            if (pieces_[i].data) {
                continue;
            }
            const std::string& t = pieces_[i].text;
            const auto at = t.find("<FILE:");
            if (at == std::string::npos) {
                continue;
            }
            // The search starts at the beginning of the piece, not at the tag: in "a>b <FILE:x>"
            // the '>' at 1 comes before the tag at 4, so the text stays as it is.
            const auto e = t.find('>');
            if (e == std::string::npos || e < at) {
                return;
            }
            std::string before = t.substr(0, at);
            std::string after = t.substr(e + 1);
            // 6 is the length of "<FILE:". With the tag at 0 and '>' at 11, "<FILE:a.txt>" gives
            // the 5 characters "a.txt". Both neighbours are copied out first, since t refers to
            // the piece that is overwritten next.
            std::string content = expand(t.substr(at + 6, e - at - 6));
            pieces_[i].text = std::move(before);
            pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                           {{std::move(content), true}, {std::move(after), false}});
            return;
        }
    }

    std::string Text() const {
        std::string out;
        for (const auto& p : pieces_) {
            out += p.text;
        }
        return out;
    }

private:
    struct Piece {
        std::string text;
        bool data;
    };
    // In text order; joined together they are the current text. Two own pieces always have a data
    // piece between them, possibly an empty one, and neighbours are not merged again.
    std::vector<Piece> pieces_;
};

std::string UtcTime(const std::tm& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02dz", t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

// Month names are fixed English ones, whatever the locale, and the day is not padded: "5 Mar
// 2024".
std::string UtcDate(const std::tm& t) {
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A month outside 0 to 11 falls back to January, which keeps the array index in range.
    const int month = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
    char buf[48];
    // tm_year counts from 1900, so 124 is printed as 2024.
    std::snprintf(buf, sizeof buf, "%d %s %d", t.tm_mday, kMonths[static_cast<std::size_t>(month)],
                  t.tm_year + 1900);
    return buf;
}

}  // namespace

std::string MacroHost::LocalTime(std::time_t t) const {
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    // "%X" is the time format of the current C locale. strftime returns 0 when the result does not
    // fit, which gives an empty string here.
    const auto n = std::strftime(buf, sizeof buf, "%X", &local);
    return std::string(buf, n);
}

std::string MacroHost::LocalDate(std::time_t t) const {
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    const auto n = std::strftime(buf, sizeof buf, "%x", &local);
    return std::string(buf, n);
}

std::optional<std::string> ReadTransmitFile(const std::filesystem::path& path) {
    std::error_code ec;
    // On POSIX systems a directory can be opened for reading, so the stream test below would not
    // be enough to refuse it. The error_code overload does not throw; if the check itself fails,
    // the open decides.
    if (std::filesystem::is_directory(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string raw(kMaxMacroFileBytes, '\0');
    in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    // A file shorter than the buffer sets the stream's fail bit, yet gcount() still holds the
    // bytes read, so the size comes from there and not from the stream state.
    raw.resize(static_cast<std::size_t>(in.gcount()));
    // A file of exactly this size gets here as well; it loses nothing when its last character is
    // complete.
    if (raw.size() == kMaxMacroFileBytes) {
        // The cap may cut a UTF-8 character: drop its first bytes so the rest
        // still reads as UTF-8.
        for (std::size_t back = 1; back <= 3 && back <= raw.size(); ++back) {
            const auto b = static_cast<unsigned char>(raw[raw.size() - back]);
            if ((b & 0xC0) == 0xC0) {
                // Walking back has reached a lead byte, whose value tells the length of its
                // character. If the text ends in E2 82, E2 is found at back = 2 but needs 3 bytes,
                // so both are dropped.
                const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
                if (need > back) {
                    raw.resize(raw.size() - back);
                }
                break;
            }
            // Neither a lead nor a continuation byte, so it is plain ASCII and no character has
            // been cut before it.
            if ((b & 0xC0) != 0x80) {
                break;
            }
        }
    }
    return Utf8ToAir(ReplaceAll(raw, "\r\n", "\n"));
}

// Checks only the text it is given; files named in it are not opened. The host is asked for a
// value only when its tag occurs.
MissingOwnData FindMissingOwnData(std::string_view text, const MacroHost& host) {
    const auto uses = [text](std::string_view tag) {
        return text.find(tag) != std::string_view::npos;
    };
    MissingOwnData m;
    m.call = uses("<MYCALL>") && host.MyCall().empty();
    m.name = uses("<MYNAME>") && host.MyName().empty();
    m.qth = uses("<MYQTH>") && host.MyQth().empty();
    return m;
}

std::string MissingOwnDataText(const MissingOwnData& missing) {
    std::vector<const char*> parts;
    if (missing.call) {
        parts.push_back("call sign");
    }
    if (missing.name) {
        parts.push_back("name");
    }
    if (missing.qth) {
        parts.push_back("QTH");
    }
    if (parts.empty()) {
        return {};
    }
    std::string text = "This macro sends your ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            // Joins three parts as "call sign, name and QTH" and two as "call sign and name".
            text += i + 1 == parts.size() ? " and " : ", ";
        }
        text += parts[i];
    }
    text += parts.size() == 1 ? ", which is not set yet." : ", which are not set yet.";
    return text;
}

// The order of the statements below is the order in which things happen, wherever the tags stand
// in the text. Moving a line therefore changes what the host is asked or told first.
std::string ExpandMacro(std::string_view text, MacroHost& host, int depth) {
    // Values put in for tags are data: they are never searched for tags.
    Work w(text);
    auto replace = [&w](std::string_view tag, std::string_view value) {
        if (w.Contains(tag)) {
            w.Replace(tag, value);
        }
    };
    // Substitutes only when the tag is there, so the host is asked only then.
    auto replaceWith = [&w](std::string_view tag, auto&& value) {
        if (w.Contains(tag)) {
            w.Replace(tag, value());
        }
    };
    // Remove takes out every occurrence at once, so a tag written twice performs its action once.
    auto act = [&w, &host](std::string_view tag, MacroAction action) {
        if (w.Remove(tag)) {
            host.Perform(action);
        }
    };
    // Remove stands on the left of && so that the tag leaves the text in any sound state; only the
    // action depends on receiving. The state is asked afresh for each tag found.
    auto actWhileReceiving = [&w, &host](std::string_view tag, MacroAction action) {
        if (w.Remove(tag) && host.SoundState() == SoundState::Receive) {
            host.Perform(action);
        }
    };

    replaceWith("<MYNAME>", [&] { return host.MyName(); });
    replaceWith("<MYQTH>", [&] { return host.MyQth(); });
    replaceWith("<MYCALL>", [&] { return host.MyCall(); });
    replaceWith("<CALL>", [&] { return host.Qso(QsoValue::Call); });
    replaceWith("<NAME>", [&] { return host.Qso(QsoValue::Name); });
    replaceWith("<QTH>", [&] { return host.Qso(QsoValue::Qth); });
    replaceWith("<NOTES>", [&] { return host.Qso(QsoValue::Notes); });
    replaceWith("<RST>", [&] {
        // The operator is asked only while the contact has no report to send. The answer is stored
        // with the host and read back, so the text carries what the host holds; without an answer
        // nothing is stored.
        if (host.Qso(QsoValue::RstSent).empty()) {
            if (auto rst = host.AskRstToSend()) {
                host.SetRstSent(*rst);
            }
        }
        return host.Qso(QsoValue::RstSent);
    });
    replaceWith("<MYRST>", [&] { return host.Qso(QsoValue::RstReceived); });
    replace("<VER>", kMacroVersionText);
    replace("<RX>", std::string{kRxCode} + "\r\n");
    replace("<RXANDCLEAR>", std::string{kRxAndClearCode});
    replaceWith("<CWID>", [&] {
        // When the host is not ready for the identification, the tag disappears without leaving a
        // code or line ends.
        return host.CwIdReady() ? std::string("\r\n") + kCwIdCode + "\r\n" : std::string();
    });
    replace("<CR>", "\r");
    replace("<LF>", "\n");
    replace("<CRLF>", "\r\n");

    act("<CLEARWINDOW>", MacroAction::ClearWindow);
    act("<CLEARA>", MacroAction::ClearA);
    act("<CLEARB>", MacroAction::ClearB);
    act("<CLEARTX>", MacroAction::ClearTx);
    if (w.Contains("<TXTOGGLE>")) {
        const SoundState state = host.SoundState();
        if (state == SoundState::Transmit) {
            // While transmitting, the switch back is a code at the tag's place in the text, not an
            // immediate action, so the text before it is still ahead of the end code.
            replace("<TXTOGGLE>", std::string{kRxCode});
        } else {
            w.Remove("<TXTOGGLE>");
            // From Off the toggle goes to receive first; any other state that is not Transmit goes
            // to transmit.
            host.Perform(state == SoundState::Off ? MacroAction::Receive : MacroAction::Transmit);
        }
    }
    actWhileReceiving("<TX>", MacroAction::Transmit);

    if (auto name = w.TakeParameter("<BAND:")) {
        const auto names = host.BandNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The name must match exactly, and the first match wins when names repeat. An unknown
            // band changes nothing, though its tag has already been removed.
            if (names[i] == *name) {
                host.SelectBand(static_cast<int>(i));
                break;
            }
        }
    }

    act("<STARTSCAN>", MacroAction::StartScan);
    act("<STOPSCAN>", MacroAction::StopScan);
    act("<SEEKLEFT>", MacroAction::SeekLeft);
    act("<SEEKRIGHT>", MacroAction::SeekRight);
    actWhileReceiving("<TUNE>", MacroAction::Tune);
    // The closing '>' belongs to the tag searched for, so "<BPSK>" does not match inside
    // "<BPSK63>". The same holds for "<SQUELCH>" and "<SQUELCHON>" further down.
    act("<BPSK>", MacroAction::Bpsk31);
    act("<BPSK63>", MacroAction::Bpsk63);
    act("<QPSK>", MacroAction::Qpsk31);
    act("<FSK31>", MacroAction::Fsk31);
    act("<FSK63>", MacroAction::Fsk63);

    replaceWith("<IMD>", [&] { return host.ImdText().value_or("IMD was not measured"); });
    if (w.Contains("<TIME>") || w.Contains("<DATE>")) {
        // The clock is read once for both tags, so a time and date sent together cannot fall on
        // different sides of midnight.
        const std::time_t now = host.Now();
        std::tm utc{};
        gmtime_r(&now, &utc);
        const bool inUtc = host.Utc();
        replaceWith("<TIME>", [&] { return inUtc ? UtcTime(utc) : host.LocalTime(now); });
        replaceWith("<DATE>", [&] { return inUtc ? UtcDate(utc) : host.LocalDate(now); });
    }
    // The chosen file goes in as plain data, without expanding tags in it, unlike "<FILE:path>".
    // Several "<FILE>" tags share one question and the same contents.
    replaceWith("<FILE>", [&] {
        const auto path = host.ChooseSendFile();
        if (!path) {
            return std::string();
        }
        auto content = ReadTransmitFile(*path);
        if (!content) {
            host.Warn("Cannot open " + *path, "Warning!");
            return std::string();
        }
        return std::move(*content);
    });
    // A file the macro names is a macro text of its own; what it expands to
    // is data here.
    w.ReplaceFirstFileTag([&](const std::string& path) {
        std::string content;
        // The outermost call has depth 0 and files are expanded at depths 1 to 8, so a file that
        // names itself comes to an end. Too deep a file or an unreadable one gives empty text,
        // without a warning.
        if (depth < kMaxFileNesting) {
            if (auto raw = ReadTransmitFile(path)) {
                // The nested call has a Work of its own: the file's tags are expanded and its
                // actions performed there, before the actions below.
                content = ExpandMacro(*raw, host, depth + 1);
            }
        }
        return content;
    });

    actWhileReceiving("<BOOKMARK>", MacroAction::Bookmark);
    act("<PHASE>", MacroAction::PhaseScope);
    act("<SWAP>", MacroAction::SwapTransmit);
    act("<SWAPCURSORS>", MacroAction::SwapCursors);
    act("<DUAL>", MacroAction::Dual);
    act("<SAVEQSO>", MacroAction::SaveQso);
    act("<LOGBAR>", MacroAction::LogBar);
    act("<LOCKTXTOGGLE>", MacroAction::LockTxToggle);
    act("<LOCKTX>", MacroAction::LockTx);
    act("<UNLOCKTX>", MacroAction::UnlockTx);

    act("<SQUELCH>", MacroAction::Squelch);
    act("<SQUELCHON>", MacroAction::SquelchOn);
    act("<SQUELCHOFF>", MacroAction::SquelchOff);
    act("<AFC>", MacroAction::Afc);
    act("<AFCON>", MacroAction::AfcOn);
    act("<AFCOFF>", MacroAction::AfcOff);
    act("<SNAP>", MacroAction::Snap);
    act("<SNAPON>", MacroAction::SnapOn);
    act("<SNAPOFF>", MacroAction::SnapOff);

    act("<VOLUME>", MacroAction::Volume);
    act("<BAND>", MacroAction::BandDialog);
    // Only the command's text goes to the host; nothing of it is left in the text to transmit.
    if (auto command = w.TakeParameter("<QSOCMDDDE:")) {
        host.SetLinkCommand(*command);
    }
    // Text in angle brackets that no step recognised is still here and is returned as written.
    return w.Text();
}

}  // namespace varkona
