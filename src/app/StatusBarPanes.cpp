/*
 * Computes the status bar's contents from one StatusInputs snapshot: the text and look of the
 * panes, the command a left click stands for, and the menu entries. Nothing here keeps state;
 * beside the inputs, only the locale and the time zone shape the date and time. A click or a menu
 * entry merely names a command, and carrying it out is left to the caller.
 */
#include "app/StatusBarPanes.h"

#include "modem/ModemEngine.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace varkona {

namespace {

// Room for the glyph left of the TX and RX texts.
constexpr int kGlyphWidth = 11;

// "%.1f" that ignores the locale's decimal comma: frequencies read the same
// in every language, as on the rig's dial.
std::string Hz(double hz) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, hz, std::chars_format::fixed, 1);
    // A number too long for the buffer, such as 1e40, gives "?" instead of a cut text.
    if (ec != std::errc()) {
        return "?";
    }
    return std::string(buf, end);
}

std::string Format(const char* format, const std::tm& tm) {
    char buf[128];
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::tm Broken(std::time_t now, bool utc) {
    std::tm tm{};
    if (utc) {
        gmtime_r(&now, &tm);
    } else {
        localtime_r(&now, &tm);
    }
    return tm;
}

}  // namespace

// Channel 0 while the two swap flags agree, else 1: swapping both cancels out, so true and true
// give 0 just as false and false do.
int ActiveChannel(const StatusInputs& in) {
    return in.transmitSwapped == in.cursorsSwapped ? 0 : 1;
}

std::string MessagePaneText(const std::string& call, const std::string& name, bool unsaved) {
    if (call.empty()) {
        return {};
    }
    std::string text = unsaved ? "* " : "";
    text += call;
    if (!name.empty()) {
        text += " (" + name + ")";
    }
    return text;
}

std::string ImdPaneText(const StatusInputs& in) {
    const bool shown = in.imdBusy > 0 || in.alwaysShowImd || in.imdHold;
    if (!shown) {
        return "IMD:";
    }
    const double i = in.imd;
    const double r = in.signalToNoise;
    // A reading that rounds to zero shows "0", not "-0".
    double value = -i;
    if (std::fabs(value) < 0.5) {
        value = 0.0;
    }
    char buf[48];
    // The reading is printed negated, with "<" before it when the signal to noise ratio is less
    // than 3 dB above it: imd 25 with ratio 30 gives -25, while ratio 27 leaves a gap of 2 and
    // gives < -25.
    std::snprintf(buf, sizeof buf, r - i >= 3.0 ? "IMD: %4.0f dB" : "IMD: <%4.0f dB", value);
    return buf;
}

bool UsesPskReceiver(ModemMode mode) {
    return mode == ModemMode::Bpsk31 || mode == ModemMode::Bpsk63 || mode == ModemMode::Qpsk31;
}

std::string ModePaneText(ModemMode mode, bool invQpsk, bool weakReceiver) {
    std::string text(ModemEngine::ModeName(mode, invQpsk));
    // Added only for the modes UsesPskReceiver() names; in other modes the setting can be on
    // without showing.
    if (weakReceiver && UsesPskReceiver(mode)) {
        text += " weak";
    }
    return text;
}

std::string DatePaneText(std::time_t now, bool utc) {
    return Format("%x ", Broken(now, utc));
}

std::string TimePaneText(std::time_t now, bool utc) {
    // UTC has a fixed 24 hour form with "z"; local time follows the locale, so its length can
    // differ.
    return Format(utc ? "%H:%M:%S z " : "%X ", Broken(now, utc));
}

StatusPanes ComputeStatusPanes(const StatusInputs& in) {
    StatusPanes p;
    const bool transmitting = in.soundState == SoundState::Transmit;
    const bool receiving = in.soundState == SoundState::Receive;

    PaneLook& msg = p[kPaneMessage];
    msg.text = MessagePaneText(in.call, in.name, in.qsoUnsaved);
    msg.sample = msg.text;

    PaneLook& tx = p[kPaneTx];
    const bool txFq = in.txLocked && in.showSoundFq;
    // The sample does not follow the frequency, so it keeps its length while the digits of the
    // text change.
    tx.sample = txFq ? "TX: 8888.8 Hz" : "TX";
    tx.extraWidth = kGlyphWidth;
    tx.text = txFq ? "TX: " + Hz(in.lastFq) + " Hz" : "TX";
    // Flashing hides the text on even ticks, and only while transmitting: tick 4 is blank, tick 5
    // shows it.
    tx.textVisible = !(in.flashingTx && transmitting) || (in.tick % 2 == 1);
    // Set while not transmitting, so true stands for "off". The RX, Swap, Sq, AFC and Snap panes
    // are reversed in the same way; IMD is not, and is set while held.
    tx.checked = !transmitting;
    tx.ownerDrawn = true;
    tx.ink = transmitting ? PaneInk::Text : PaneInk::Grey;
    // The lock goes before the swap, so a locked and swapped transmitter shows the padlock.
    tx.glyph = in.txLocked          ? PaneGlyph::Padlock
               : in.transmitSwapped ? PaneGlyph::Chevron
                                    : PaneGlyph::Diamond;
    // Grey is tested first, so colour appears only while transmitting; the rest keeps the order of
    // the glyph above.
    tx.glyphInk = !transmitting        ? PaneInk::Grey
                  : in.txLocked        ? PaneInk::DarkGreen
                  : in.transmitSwapped ? PaneInk::DarkBlue
                                       : PaneInk::DarkRed;

    PaneLook& rx = p[kPaneRx];
    rx.sample = in.showSoundFq ? "RX: 8888.8 Hz" : "RX";
    rx.extraWidth = kGlyphWidth;
    rx.text = in.showSoundFq ? "RX: " + Hz(in.channelFrequency[ActiveChannel(in)]) + " Hz" : "RX";
    rx.checked = !receiving;
    rx.ownerDrawn = true;
    rx.ink = receiving ? PaneInk::Text : PaneInk::Grey;
    rx.glyph = in.transmitSwapped ? PaneGlyph::Chevron : PaneGlyph::Diamond;
    rx.glyphInk = !receiving           ? PaneInk::Grey
                  : in.transmitSwapped ? PaneInk::DarkBlue
                                       : PaneInk::DarkRed;

    PaneLook& swap = p[kPaneSwap];
    swap.sample = swap.text = "Swap";
    swap.checked = !in.transmitSwapped;
    swap.ownerDrawn = true;
    swap.ink = in.dual ? PaneInk::Text : PaneInk::Grey;

    PaneLook& imd = p[kPaneImd];
    imd.sample = "IMD: <-88 dB";
    imd.text = ImdPaneText(in);
    imd.checked = in.imdHold;

    PaneLook& sq = p[kPaneSquelch];
    sq.sample = sq.text = "Sq";
    sq.checked = !in.squelch;
    sq.ownerDrawn = true;
    // Grey with squelch off, the normal ink when the active channel's squelch is open, red when it
    // is closed.
    sq.ink = !in.squelch                         ? PaneInk::Grey
             : in.squelchOpen[ActiveChannel(in)] ? PaneInk::Text
                                                 : PaneInk::Red;

    PaneLook& afc = p[kPaneAfc];
    afc.sample = afc.text = "AFC";
    afc.checked = !in.afc;
    afc.ownerDrawn = true;
    afc.ink = in.afc ? PaneInk::Text : PaneInk::Grey;

    PaneLook& snap = p[kPaneSnap];
    snap.sample = snap.text = "Snap";
    snap.checked = !in.snap;
    snap.ownerDrawn = true;
    snap.ink = in.snap ? PaneInk::Text : PaneInk::Grey;

    PaneLook& mode = p[kPaneMode];
    mode.sample = mode.text = ModePaneText(in.mode, in.invQpsk, in.weakReceiver);

    PaneLook& date = p[kPaneDate];
    date.sample = date.text = DatePaneText(in.now, in.utc);

    PaneLook& time = p[kPaneTime];
    time.sample = time.text = TimePaneText(in.now, in.utc);
    return p;
}

PaneClick LeftClickAction(int pane, const StatusInputs& in) {
    PaneClick c;
    switch (pane) {
        case kPaneTx:
            // TX starts only from Receive, so a click in another state gives no command; RX below
            // works from every state except Receive.
            if (in.soundState == SoundState::Receive) {
                c.command = ToInt(CommandId::Tx);
            }
            break;
        case kPaneRx:
            if (in.soundState != SoundState::Receive) {
                c.command = ToInt(CommandId::Rx);
            }
            break;
        case kPaneSwap:
            c.command = ToInt(CommandId::TransmitSwap);
            break;
        case kPaneImd:
            c.toggleImdHold = true;
            break;
        case kPaneSquelch:
            c.command = ToInt(CommandId::Squelch);
            break;
        case kPaneAfc:
            c.command = ToInt(CommandId::Afc);
            break;
        case kPaneSnap:
            c.command = ToInt(CommandId::Snap);
            break;
        case kPaneMode:
            // From BPSK31 the click goes to BPSK63 and from any other mode to BPSK31, so further
            // clicks alternate between the two.
            c.command =
                in.mode != ModemMode::Bpsk31 ? ToInt(CommandId::Bpsk31) : ToInt(CommandId::Bpsk63);
            break;
        default:
            break;
    }
    return c;
}

std::vector<StatusMenuItem> StatusMenuItems(const StatusInputs& in) {
    const bool transmitting = in.soundState == SoundState::Transmit;
    // Builds an entry that can be ticked and is always enabled.
    auto check = [](int command, const char* text, bool on) {
        return StatusMenuItem{command, text, true, on, true};
    };
    // Dual channel and the swap are disabled during transmission, and the swap also needs dual
    // channel on.
    return {
        check(ToInt(CommandId::Squelch), "S&quelch", in.squelch),
        check(ToInt(CommandId::Afc), "&AFC", in.afc),
        check(ToInt(CommandId::Snap), "S&nap", in.snap),
        StatusMenuItem{ToInt(CommandId::SquelchThreshold), "Squelch th&reshold...", false, false,
                       true},
        StatusMenuItem{},
        StatusMenuItem{ToInt(CommandId::DualChannel), "&Dual channel", true, in.dual,
                       !transmitting},
        StatusMenuItem{ToInt(CommandId::TransmitSwap), "S&wap transmit window", false, false,
                       !transmitting && in.dual},
        check(ToInt(CommandId::TxLockToggle), "&Lock TX frequency", in.txLocked),
        StatusMenuItem{},
        check(ToInt(CommandId::Utc), "&UTC", in.utc),
        check(ToInt(CommandId::FlashingTx), "Flashing 'T&X'", in.flashingTx),
        check(ToInt(CommandId::ShowFrequencies), "Show &frequencies", in.showSoundFq),
    };
}

}  // namespace varkona
