#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ModemMode.h"
#include "spectrum/LevelHistory.h"

namespace varkona {

enum class MessageIcon { Information, Exclamation, Error, Question };

// What the headless main frame needs from the window around it. The Qt main
// window implements it with widgets; the command-line tool and the tests with
// plain text. Everything but ShowMessage defaults to doing nothing.
class FrameUi {
public:
    virtual ~FrameUi() = default;

    // A modal message box; an empty caption means the application title.
    virtual void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) = 0;

    // A yes/no question; true for yes. Headless runs answer no.
    virtual bool AskYesNo(std::string_view /*text*/, std::string_view /*caption*/) { return false; }

    // File dialogs: the chosen path, or nothing when cancelled. `filter` is a
    // list such as "WAV files (*.wav)".
    virtual std::optional<std::string> ChooseOpenFile(std::string_view /*title*/,
                                                      std::string_view /*filter*/,
                                                      std::string_view /*initial*/) {
        return std::nullopt;
    }
    virtual std::optional<std::string> ChooseSaveFile(std::string_view /*title*/,
                                                      std::string_view /*filter*/,
                                                      std::string_view /*initial*/) {
        return std::nullopt;
    }

    // --- the window ---
    virtual void SetCaption(std::string_view /*caption*/) {}
    // First tick: re-apply the placement minimised and/or maximised.
    virtual void RestoreWindowState(bool /*minimized*/, bool /*maximized*/) {}
    // A mode was selected: menu checks and the status bar follow.
    virtual void ModeSelected(ModemMode /*mode*/) {}
    virtual void ClearReceiveViews() {}
    // Shows or hides the second receive pane as "SecondRxChannel" says.
    virtual void ApplySecondChannelLayout() {}
    virtual void OpenPersonalData() {}
    // The first start: the assistant that asks for the call, name, QTH, sound
    // card and push-to-talk port.
    virtual void OpenFirstStart() { OpenPersonalData(); }
    // Push-to-talk is switching (the sound state already says which way):
    // the receive views' colours for new text follow.
    virtual void PttSwitched(bool /*on*/) {}
    virtual void UpdateStatusBar() {}
    virtual void RecalcLayout() {}
    // The squelch, AFC, snap or the mode changed: open option views follow.
    virtual void OptionsChanged() {}
    // The transmit pane's style changed (underline when true).
    virtual void TransmitStyleChanged(bool /*underline*/) {}
    // Queue style: whether the transmit pane marks the text still to be sent.
    virtual void TransmitMarkChanged(bool /*mark*/) {}
    // The transmitting channel changed sides: the receive views' colours
    // follow (all of them, fonts included, when `all`).
    virtual void TransmitSideChanged(bool /*all*/) {}
    // The cursors traded channels: each view's text moves with its channel.
    virtual void SwapReceiveViews() {}
    // Empties the transmit buffer.
    virtual void ClearTransmitBuffer() {}
    // Band apply: the log bar's band list and its selected entry.
    virtual void BandApplied(const std::vector<std::string>& /*names*/, int /*position*/) {}
    // The operator chose another band: the contact being entered is touched.
    virtual void BandChanged() {}

    // --- spectrum and waterfall ---
    // A finished spectrum line of `count` levels (0..1 per bin), or a
    // transmit separator in its place (`levels` null).
    virtual void SpectrumLine(const float* /*levels*/, int /*count*/) {}
    // The signal measures at the measured cursor, after every line.
    virtual void CursorMeasured(const CursorMeasurement& /*m*/) {}
    virtual void ChannelFrequenciesChanged() {}
    // The station's dial, sideband or radio state changed (MainFrameLogic::Station()).
    virtual void StationFrequencyChanged() {}
    virtual void InvalidateWaterfall() {}
    // The waterfall starts afresh (another band).
    virtual void ResetWaterfall() {}
    virtual void DrawTransmitSeparator() {}

    // --- receive views (view 0 the first, 1 the second) ---
    virtual bool ViewHasFocus(int /*view*/) const { return false; }
    virtual void AppendToView(int /*view*/, std::uint8_t /*code*/) {}
    // The echo of a character this station sent; shown as received text
    // where the window has no colour of its own for it.
    virtual void AppendSentToView(int view, std::uint8_t code) { AppendToView(view, code); }
    // The text that follows in `view` starts on a new line.
    virtual void BreakViewLine(int /*view*/) {}

    // The recording being decoded in place of a sound card has been played
    // to its end (`name`: its file name). Said once per playing; the window
    // offers MainFrameLogic::PlayInputAgain.
    virtual void InputEnded(std::string_view /*name*/) {}

    // Runs waiting timer and paint events, never capture blocks or
    // commands, between the chunks of a history replay.
    virtual void ServicePendingEvents() {}
};

}  // namespace varkona
