/*
 * Turns stored colours, font keys and operator data into plain structs, and writes the font and
 * operator data back. Colours go one way: ColoursOf copies the settings, then two functions
 * without side effects assign a colour to each view from the channel and sound state. Font numbers
 * pass through one table in both directions, so reading and writing cannot disagree on key names.
 * The functions keep no state between calls; the caller owns the store and the settings.
 */
#include "app/Appearance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/MainSettings.h"
#include "base/SettingsStore.h"

namespace varkona {

namespace {

constexpr const char* kFontSection = "Font";

// The integers written before the bytes, in the order the file has them.
struct NumberKey {
    // Ties a key to the FontKeys member that holds it; `byte` marks the values cut to 8 bits on
    // both read and write.
    const char* key;
    std::int32_t FontKeys::*member;
    bool byte;
};

constexpr NumberKey kNumberKeys[] = {
    {"Height", &FontKeys::height, false},
    {"Width", &FontKeys::width, false},
    {"Escapement", &FontKeys::escapement, false},
    {"Orientation", &FontKeys::orientation, false},
    {"Weight", &FontKeys::weight, false},
    {"Italic", &FontKeys::italic, true},
    {"Underline", &FontKeys::underline, true},
    {"StrikeOut", &FontKeys::strikeOut, true},
    {"CharSet", &FontKeys::charSet, true},
    {"OutPrecision", &FontKeys::outPrecision, true},
    {"ClipPrecision", &FontKeys::clipPrecision, true},
    {"Quality", &FontKeys::quality, true},
    {"PitchAndFamily", &FontKeys::pitchAndFamily, true},
};

// Keeps the low eight bits. Going through unsigned gives negative input a defined result: 300
// becomes 44 and -1 becomes 255.
std::int32_t Byte(std::int32_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & 0xFFu);
}

}  // namespace

TextViewColours ColoursOf(const MainSettings& s) {
    TextViewColours c;
    c.rxFontColorT = s.rxFontColorT;
    c.rxFontColorB = s.rxFontColorB;
    c.txFontColor = s.txFontColor;
    c.rxBgColor = s.rxBgColor;
    c.rx2BgColor = s.rx2BgColor;
    c.txBgColor = s.txBgColor;
    return c;
}

// At most one receive view takes the transmit colour, and only while sending. With
// `transmitSwapped` set that is the second view, and the first keeps its own colour.
ViewColourSet TextColoursFor(const TextViewColours& c, bool transmitSwapped,
                             SoundState soundState) {
    const bool sending = soundState == SoundState::Transmit;
    ViewColourSet v;
    v.first = sending && !transmitSwapped ? c.txFontColor : c.rxFontColorT;
    v.second = sending && transmitSwapped ? c.txFontColor : c.rxFontColorB;
    v.transmit = c.txFontColor;
    return v;
}

ViewColourSet BackgroundsFor(const TextViewColours& c, bool transmitSwapped) {
    ViewColourSet v;
    v.first = transmitSwapped ? c.rx2BgColor : c.rxBgColor;
    v.second = transmitSwapped ? c.rxBgColor : c.rx2BgColor;
    v.transmit = c.txBgColor;
    return v;
}

FontKeys ReadFontKeys(SettingsStore& store) {
    FontKeys k;
    k.faceName = store.ReadString(kFontSection, "FaceName", "");
    // An empty face name means no font is stored, so numbers left in the file are ignored.
    if (k.faceName.empty()) {
        return k;
    }
    for (const NumberKey& n : kNumberKeys) {
        const std::int32_t v = store.ReadInt(kFontSection, n.key, 0);
        k.*n.member = n.byte ? Byte(v) : v;
    }
    return k;
}

bool WriteFontKeys(SettingsStore& store, const FontKeys& keys) {
    SettingsStore::Batch batch(store);
    bool ok = true;
    for (const NumberKey& n : kNumberKeys) {
        const std::int32_t v = keys.*n.member;
        // The write stands left of `&&` so that it still runs after an earlier key has failed;
        // swapping the operands would skip the remaining keys. Finish() below is placed first for
        // the same reason.
        ok = store.WriteInt(kFontSection, n.key, n.byte ? Byte(v) : v) && ok;
    }
    ok = store.WriteString(kFontSection, "FaceName", keys.faceName) && ok;
    return batch.Finish() && ok;
}

std::int32_t HeightFromPoints(double points) {
    // The negated comparison also catches NaN, which `points <= 0` would let through.
    if (!(points > 0) || !std::isfinite(points)) {
        return 0;
    }
    // 12 points give 16 pixels and the result -16. Rounding loses a little: 10 points give 13
    // pixels, which PointsFromHeight turns into 9.75.
    const double pixels = std::round(points * 96.0 / 72.0);
    // Converting a double beyond the int32 range is undefined, so large sizes stop at -2147483647.
    // The test must come before the cast.
    if (pixels >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::min() + 1;
    }
    // At least one pixel, because 0 would mean the default size: 0.3 points round to 0 and are
    // stored as -1.
    return -std::max<std::int32_t>(static_cast<std::int32_t>(pixels), 1);
}

double PointsFromHeight(std::int32_t height) {
    // Widened first: the magnitude of INT32_MIN does not fit.
    const double pixels = std::fabs(static_cast<double>(height));
    return pixels * 72.0 / 96.0;
}

PersonalData ReadPersonalData(const MainSettings& s) {
    PersonalData d;
    d.call = s.call.Get();
    d.name = s.name.Get();
    d.qth = s.qth.Get();
    d.cwId = s.cwId.Get();
    d.useCwId = s.useCwId;
    // Any stored value other than 1 becomes 0, so a 2 reads as fast; StorePersonalData applies the
    // same rule.
    d.fastCwId = s.fastCwId == 1 ? 1 : 0;  // as the transmitter reads it
    return d;
}

void StorePersonalData(MainSettings& s, const PersonalData& d) {
    s.call = NormaliseCall(d.call);
    s.name = d.name;
    s.qth = d.qth;
    s.cwId = d.cwId;
    s.useCwId = d.useCwId;
    s.fastCwId = d.fastCwId == 1 ? 1 : 0;
}

std::string NormaliseCall(std::string_view call) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!call.empty() && blank(call.front())) {
        call.remove_prefix(1);
    }
    while (!call.empty() && blank(call.back())) {
        call.remove_suffix(1);
    }
    std::string out(call);
    for (char& c : out) {
        // Plain ASCII ranges keep the result independent of the locale and leave bytes of
        // multi-byte characters alone. " ab1/p " becomes "AB1/P"; blanks inside the call stay.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string CwIdForCall(std::string_view call) {
    std::string id = "de ";
    id.append(call);
    id += " sk";
    return id;
}

}  // namespace varkona
