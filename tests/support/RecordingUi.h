#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/FrameUi.h"

namespace varkona::test {

// A window that records what the headless frame asked of it: messages,
// captions, modes, the text each receive view was given, push-to-talk
// switches and how often each reaction ran.
class RecordingUi : public FrameUi {
public:
    struct Message {
        std::string text, caption;
        MessageIcon icon;
    };
    std::vector<Message> messages;
    std::vector<std::string> captions;
    std::vector<ModemMode> modes;
    std::string text[2];  // what each receive view was given
    int personalDataOpened = 0;
    int firstStartOpened = 0;
    std::vector<bool> ptt;  // each push-to-talk switch
    int viewsCleared = 0;
    int layoutApplied = 0;
    int spectrumLines = 0;
    int waterfallResets = 0;
    int viewSwaps = 0;
    std::vector<bool> transmitMarks;
    std::function<void()> pendingEvents;  // runs between the chunks of a replay
    bool restoredMinimized = false, restoredMaximized = false;
    bool focus[2] = {false, false};
    std::vector<std::string> inputEnded;  // each end of a recording, by name
    int stationChanges = 0;               // StationFrequencyChanged() calls

    void ShowMessage(std::string_view t, std::string_view c, MessageIcon i) override {
        messages.push_back({std::string(t), std::string(c), i});
    }
    void SetCaption(std::string_view c) override { captions.emplace_back(c); }
    void StationFrequencyChanged() override { ++stationChanges; }
    void RestoreWindowState(bool minimized, bool maximized) override {
        restoredMinimized = minimized;
        restoredMaximized = maximized;
    }
    void ModeSelected(ModemMode mode) override { modes.push_back(mode); }
    void ClearReceiveViews() override { ++viewsCleared; }
    void ApplySecondChannelLayout() override { ++layoutApplied; }
    void OpenPersonalData() override { ++personalDataOpened; }
    void OpenFirstStart() override { ++firstStartOpened; }
    void PttSwitched(bool on) override { ptt.push_back(on); }
    void SpectrumLine(const float*, int) override { ++spectrumLines; }
    void ResetWaterfall() override { ++waterfallResets; }
    void SwapReceiveViews() override { ++viewSwaps; }
    void TransmitMarkChanged(bool mark) override { transmitMarks.push_back(mark); }
    void InputEnded(std::string_view name) override { inputEnded.emplace_back(name); }
    void ServicePendingEvents() override {
        if (pendingEvents) {
            pendingEvents();
        }
    }
    bool ViewHasFocus(int view) const override { return focus[view]; }
    void AppendToView(int view, std::uint8_t code) override {
        text[view].push_back(static_cast<char>(code));
    }
};

}  // namespace varkona::test
