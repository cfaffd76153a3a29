/*
 * Holds the stateless rules for received text: how a character is shown, and where a word picked
 * from the text goes in the contact being entered. A picked word is classified by counting its
 * digits and letters, the class and the modifier keys choose a field, and storing it there may
 * reset other fields. Calls get special handling, because a new one starts a new contact while a
 * joined one keeps the present data.
 */
#include "textwin/RxTextRules.h"

#include <cctype>

#include "base/AirText.h"

namespace varkona {

// The test is made on the code point, not the byte, so a byte from 0x80 to 0x9F passes if it maps
// to a character outside the control range.
bool IsPrintableAirByte(std::uint8_t c) {
    const char32_t cp = AirCodePoint(c);
    return cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F);
}

RxAppend ClassifyRxChar(std::uint8_t previous, std::uint8_t c) {
    if (c != '\t' && c != '\n' && c != '\r' && c != '\b' && !IsPrintableAirByte(c)) {
        return RxAppend::Drop;
    }
    // This must come before the carriage return test below, or the CR of an LF CR pair would break
    // the line a second time.
    if ((previous == 10 && c == 13) || (previous == 13 && c == 10)) {
        return RxAppend::Swallow;
    }
    if (c == 8) {
        return RxAppend::Backspace;
    }
    if (c == 13) {
        return RxAppend::LineBreak;
    }
    return RxAppend::Insert;
}

std::string CleanCapturedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == '\n') {
            continue;
        }
        out.push_back(ch == '\r' ? ' ' : ch);
    }
    // Only spaces are trimmed, but carriage returns have become spaces by now: "\r\nBob\r\n" gives
    // "Bob". Text with nothing else left gives an empty string.
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const auto last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

static bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
static bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A letter beyond ASCII on the air: the accented and other Latin letters of
// Windows-1252 (not the multiplication and division signs among them).
static bool IsAccentedLetter(char c) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (b) {
        case 0x8A:  // S caron
        case 0x8C:  // OE
        case 0x8E:  // Z caron
        case 0x9A:
        case 0x9C:
        case 0x9E:
        case 0x9F:  // Y diaeresis
            return true;
        default:
            return b >= 0xC0 && b != 0xD7 && b != 0xF7;
    }
}

// Each class needs the counts to add up to the whole length, so one other character rules them all
// out: "G4ABC" has 1 digit and 4 letters and is call-like, while "Bob," counts 3 of 4 and is
// nothing.
WordClass ClassifyWord(std::string_view word) {
    const int n = static_cast<int>(word.size());
    int digits = 0;
    int letters = 0;
    int accented = 0;
    for (char c : word) {
        if (IsAsciiDigit(c)) {
            ++digits;
        } else if (IsAsciiLetter(c) || c == '/') {
            ++letters;
        } else if (IsAccentedLetter(c)) {
            ++accented;
        }
    }
    // Accented letters make a name ("Jürgen"), never a call.
    if (accented > 0) {
        WordClass k;
        k.nameLike = letters + accented == n;
        return k;
    }
    WordClass k;
    k.callLike = digits + letters == n && letters > 0 && digits > 0;
    k.reportLike = n == 3 && digits == 3;
    k.nameLike = n > 0 && letters == n;
    return k;
}

QsoField ChooseCaptureField(std::string_view word, bool shift, bool alt) {
    const WordClass k = ClassifyWord(word);
    // A call goes to the call field whatever keys are held. For the words left after calls and
    // reports, Alt is tested before Shift, so both together mean notes.
    if (k.callLike) {
        return QsoField::Call;
    }
    if (k.reportLike) {
        return (shift || alt) ? QsoField::RstSent : QsoField::RstRcvd;
    }
    if (alt) {
        return QsoField::Notes;
    }
    if (shift) {
        return QsoField::Qth;
    }
    return k.nameLike ? QsoField::Name : QsoField::Notes;
}

static bool IsCallChar(char c) {
    return c == '/' || IsAsciiLetter(c) || IsAsciiDigit(c);
}

// In "dl/g4abc/p" a selection of 3 to 8 grows to 0 to 10. An edge not touching a '/' stays put,
// and the range checks leave an edge at either end of the text alone.
void ExtendOverCallSeparators(std::string_view text, int& start, int& end) {
    const int n = static_cast<int>(text.size());
    if (start > 0 && start <= n && text[start - 1] == '/') {
        while (start > 0 && IsCallChar(text[start - 1])) {
            --start;
        }
    }
    if (end >= 0 && end < n && text[end] == '/') {
        while (end < n && IsCallChar(text[end])) {
            ++end;
        }
    }
}

static std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // The cast keeps bytes above 0x7F from reaching toupper as negative values, which it does
        // not accept.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

static void Append(std::string& field, std::string_view text) {
    if (!field.empty()) {
        field.push_back(' ');
    }
    field.append(text);
}

void StoreCapturedWord(QsoTextFields& f, QsoField field, std::string_view text,
                       const LogLookup& lookup) {
    switch (field) {
        case QsoField::Call:
            f.call = Upper(text);
            // The call is in capitals by now, so a joining " and " is found as "AND".
            if (f.call.find("AND") == std::string::npos) {
                // Name and QTH are emptied before the lookup so that what it fills in survives.
                // Notes and reports are emptied after it, so nothing it puts there is kept.
                f.name.clear();
                f.qth.clear();
                if (lookup) {
                    lookup(f);
                }
                f.notes.clear();
                f.rstSent.clear();
                f.rstRcvd.clear();
            }
            return;
        case QsoField::Name:
            f.name = text;
            return;
        case QsoField::RstRcvd:
            f.rstRcvd = text;
            return;
        case QsoField::RstSent:
            f.rstSent = text;
            return;
        case QsoField::Qth:
            Append(f.qth, text);
            return;
        case QsoField::Notes:
            Append(f.notes, text);
            return;
    }
}

void AddOtherCall(QsoTextFields& f, std::string_view text, const LogLookup& lookup) {
    if (f.call.empty()) {
        StoreCapturedWord(f, QsoField::Call, text, lookup);
        return;
    }
    // "G4ABC" plus "dl1x" is stored as "G4ABC AND DL1X", which leaves the other fields as they
    // were and skips the lookup.
    StoreCapturedWord(f, QsoField::Call, f.call + " and " + std::string(text), lookup);
}

}  // namespace varkona
