#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/SoundState.h"

namespace varkona {

class SettingsStore;
struct MainSettings;

// --- colours of the three text views ---

// The six colour settings of section "Font", as colour references
// (red + 256 x green + 65536 x blue).
struct TextViewColours {
    std::int32_t rxFontColorT = 64;       // text of the first (top) receive view
    std::int32_t rxFontColorB = 4194304;  // text of the second receive view
    std::int32_t txFontColor = 16384;     // transmitted text
    std::int32_t rxBgColor = 0xFFFFFF;    // the receive pane of the transmitting channel
    std::int32_t rx2BgColor = 0xF0F0F0;   // the other receive pane
    std::int32_t txBgColor = 0xFFFFFF;    // the transmit pane
};

TextViewColours ColoursOf(const MainSettings& settings);

// One colour for each text view: the two receive views by position, then
// the transmit view.
struct ViewColourSet {
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t transmit = 0;
};

// The colour each view writes new text in. The receive view of the
// transmitting channel (the second when `transmitSwapped`, else the first)
// writes in the transmit colour while transmitting.
ViewColourSet TextColoursFor(const TextViewColours& c, bool transmitSwapped, SoundState soundState);

// The backgrounds: the transmitting channel's receive pane is the active one.
ViewColourSet BackgroundsFor(const TextViewColours& c, bool transmitSwapped);

// --- the text font ---

// The font description of section "Font": a face name and thirteen numbers
// in the layout of the desktop font structures the settings file has always
// used.
//   Height: negative, the character height in pixels at 96 dpi (the point
//           size x 4 / 3); positive, the cell height; 0, the default size.
//   Weight: 100 (thin) .. 900 (black), 400 normal, 700 bold; 0 the default.
//   Italic, Underline, StrikeOut: 0 or 1.
//   PitchAndFamily: low bits 1 fixed, 2 variable pitch; high nibble the
//           family (0x10 serif, 0x20 sans serif, 0x30 fixed, 0x40 script,
//           0x50 decorative).
//   Width, Escapement, Orientation, CharSet, OutPrecision, ClipPrecision,
//   Quality: kept as stored; written 0 by this program.
struct FontKeys {
    std::string faceName;
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::int32_t italic = 0;
    std::int32_t underline = 0;
    std::int32_t strikeOut = 0;
    std::int32_t charSet = 0;
    std::int32_t outPrecision = 0;
    std::int32_t clipPrecision = 0;
    std::int32_t quality = 0;
    std::int32_t pitchAndFamily = 0;

    bool operator==(const FontKeys&) const = default;
};

// Pitch and family values.
constexpr std::int32_t kFixedPitch = 1;
constexpr std::int32_t kVariablePitch = 2;
constexpr std::int32_t kFamilyRoman = 0x10;
constexpr std::int32_t kFamilySwiss = 0x20;
constexpr std::int32_t kFamilyModern = 0x30;
constexpr std::int32_t kFamilyScript = 0x40;
constexpr std::int32_t kFamilyDecorative = 0x50;

// Reads the font keys; the numbers only when "FaceName" is not empty (else
// all 0). Each number defaults to 0; the byte-sized ones are masked to 0..255.
FontKeys ReadFontKeys(SettingsStore& store);

// Writes the fourteen keys in one rewrite of the file: the five integers,
// the eight bytes, then "FaceName". False when the file could not be written
// (the store's LastError() says why).
bool WriteFontKeys(SettingsStore& store, const FontKeys& keys);

// Height key <-> point size (character height at 96 dpi). A positive
// (cell) height is taken as the character height too; 0 gives 0 (default).
std::int32_t HeightFromPoints(double points);
double PointsFromHeight(std::int32_t height);

// --- personal data ---

// The operator's identity as the Personal Data dialog edits it.
struct PersonalData {
    std::string call;
    std::string name;
    std::string qth;
    std::string cwId;
    bool useCwId = false;
    int fastCwId = 1;  // 0 fast, 1 slow

    bool operator==(const PersonalData&) const = default;
};

PersonalData ReadPersonalData(const MainSettings& settings);
// Stores the data; the call sign as NormaliseCall gives it.
void StorePersonalData(MainSettings& settings, const PersonalData& data);

// A call sign as the program keeps it, shows it and sends it: blanks around
// it dropped, letters in upper case, everything else as it is.
std::string NormaliseCall(std::string_view call);

// The CW identification that follows a call sign as it is typed.
std::string CwIdForCall(std::string_view call);

}  // namespace varkona
