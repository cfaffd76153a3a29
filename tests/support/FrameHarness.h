#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainFrameLogic.h"
#include "support/FakeSoundDevice.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace varkona::test {

// The real headless frame over a settings file in a private folder, with a
// fake sound device and a window that records what it is asked.
//
// The constructor writes the settings file (none at all when `ini` is not
// given: a first start). Set up `device` and `options` before Open(); the
// options start as FrameOptions(tmp). Resetting `frame` shuts the frame down,
// which writes the settings back; Open() again reads them anew, with the same
// device and window.
class FrameHarness {
public:
    explicit FrameHarness(std::optional<std::string> ini = std::nullopt,
                          std::unique_ptr<RecordingUi> ui = nullptr);
    FrameHarness(const FrameHarness&) = delete;
    FrameHarness& operator=(const FrameHarness&) = delete;
    ~FrameHarness();

    // Builds the frame on `options` (a frame still open is shut down first).
    MainFrameLogic& Open(FramePeripherals* peripherals = nullptr);
    // Open(), then starts the sound and runs the first tick (which applies
    // the saved mode), as the window does when it comes up.
    MainFrameLogic& Start(FramePeripherals* peripherals = nullptr);
    // Shuts the frame down (its settings are written back).
    void Close() { frame.reset(); }
    // Hands `audio` to the frame the way the sound card does, one capture
    // block at a time, each serviced at once; `each` runs after every block.
    // A last part shorter than a block is left out.
    void Feed(const std::vector<std::int16_t>& audio, const std::function<void()>& each = {});

    // The settings file and what it holds now.
    std::filesystem::path IniPath() const { return tmp / "Varkona.ini"; }
    std::string Ini() const { return ReadFile(IniPath()); }
    void WriteIni(const std::string& text) const { WriteFile(IniPath(), text); }

    TempDir tmp;
    MainFrameOptions options;
    FakeSoundDevice device;

private:
    std::unique_ptr<RecordingUi> ownUi_;

public:
    RecordingUi& ui;
    std::unique_ptr<MainFrameLogic> frame;
};

// The options of a headless frame whose settings file ("Varkona.ini") and
// data live in `dir`: ticks follow the captured audio and the settling waits
// around push-to-talk are skipped.
MainFrameOptions FrameOptions(const TempDir& dir);

// Hands `audio` to `frame` through `device` one capture block at a time.
void FeedFrame(MainFrameLogic& frame, FakeSoundDevice& device,
               const std::vector<std::int16_t>& audio, const std::function<void()>& each = {});

}  // namespace varkona::test
