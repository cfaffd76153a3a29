#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace varkona {

// What a receive view does with one character handed to it.
enum class RxAppend {
    Drop,       // control code the view never shows
    Swallow,    // second half of a CR LF or LF CR pair: already one line break
    Backspace,  // delete the last character shown
    LineBreak,  // start a new line
    Insert,     // show the character (tab, line feed alone, a printable character)
};

// True for a byte on the air that draws a visible character: not a control
// code (C0, DEL, or one of the bytes Windows-1252 leaves undefined).
bool IsPrintableAirByte(std::uint8_t c);

// Decides how character c is shown given the character handed in before it.
// Tab, line feed, carriage return and backspace keep their meaning; every
// other unprintable code (noise decodes them) is dropped.
RxAppend ClassifyRxChar(std::uint8_t previous, std::uint8_t c);

// A receive view keeps at most this many lines; past it the oldest lines go.
inline constexpr int kRxMaxLines = 360;
inline constexpr int kRxTrimLines = 100;

// The QSO fields a captured word can land in.
enum class QsoField { Call, Name, Qth, Notes, RstSent, RstRcvd };

// Kinds of captured words.
struct WordClass {
    bool callLike = false;    // letters (or '/') and digits, at least one of each
    bool reportLike = false;  // exactly three digits
    bool nameLike = false;    // letters and '/' only
};

// Trims spaces at both ends, drops line feeds and turns carriage returns into spaces.
std::string CleanCapturedText(std::string_view text);

WordClass ClassifyWord(std::string_view word);

// The field a double-clicked word goes to, from its class and the modifier keys held.
QsoField ChooseCaptureField(std::string_view word, bool shift, bool alt);

// Widens the selection [start, end) of text over call-sign separators: when the
// character next to an edge is '/', the edge moves on over '/', letters and digits,
// so "dl/g4abc/p" is one word although word selection stops at '/'.
void ExtendOverCallSeparators(std::string_view text, int& start, int& end);

// The text fields of the contact being entered that word capture writes.
struct QsoTextFields {
    std::string call, name, qth, notes, rstSent, rstRcvd;
};

// Looks up earlier contacts with a new call and fills fields from them.
using LogLookup = std::function<void(QsoTextFields&)>;

// Stores a captured word in a field: a call is stored in capitals and, unless it
// joins several calls with "AND", starts a fresh contact (name and QTH cleared, the
// log looked up, notes and reports cleared); name and reports are replaced; QTH and
// notes are appended after a space.
void StoreCapturedWord(QsoTextFields& fields, QsoField field, std::string_view text,
                       const LogLookup& lookup = {});

// "Add call": the word becomes the call, or is added to it after " and ".
void AddOtherCall(QsoTextFields& fields, std::string_view text, const LogLookup& lookup = {});

}  // namespace varkona
