/*
 * Runs the real frame logic on a fake sound device and a recording window. Open builds the frame,
 * Start also brings up sound, and Feed pushes audio through it block by block, so one of the first
 * two must come before Feed.
 */
#include "support/FrameHarness.h"

#include <utility>

#include "audio/SoundDevice.h"

namespace varkona::test {

MainFrameOptions FrameOptions(const TempDir& dir) {
    MainFrameOptions o;
    o.settingsFile = dir / "Varkona.ini";
    o.dataDir = dir.Path();
    o.audioClock = true;
    o.skipWaits = true;
    return o;
}

void FeedFrame(MainFrameLogic& frame, FakeSoundDevice& device,
               const std::vector<std::int16_t>& audio, const std::function<void()>& each) {
    for (std::size_t pos = 0; pos + kCaptureBlockSamples <= audio.size();
         pos += kCaptureBlockSamples) {
        device.Capture({audio.begin() + static_cast<std::ptrdiff_t>(pos),
                        audio.begin() + static_cast<std::ptrdiff_t>(pos + kCaptureBlockSamples)});
        // Serviced until it returns false, so that a block is dealt with before `each` looks at
        // the frame.
        while (frame.ServiceSound(kCaptureBufferCount)) {
        }
        if (each) {
            each();
        }
    }
}

FrameHarness::FrameHarness(std::optional<std::string> ini, std::unique_ptr<RecordingUi> ui)
    : options(FrameOptions(tmp)),
      ownUi_(ui ? std::move(ui) : std::make_unique<RecordingUi>()),
      ui(*ownUi_) {
    if (ini) {
        WriteIni(*ini);
    }
}

FrameHarness::~FrameHarness() {
    frame.reset();
}

MainFrameLogic& FrameHarness::Open(FramePeripherals* peripherals) {
    // The old frame must go first: it writes its settings on shutdown, and the new one has to read
    // them.
    frame.reset();
    frame = std::make_unique<MainFrameLogic>(ui, device, peripherals, options);
    return *frame;
}

MainFrameLogic& FrameHarness::Start(FramePeripherals* peripherals) {
    Open(peripherals);
    frame->StartSound();
    frame->Tick();
    return *frame;
}

void FrameHarness::Feed(const std::vector<std::int16_t>& audio, const std::function<void()>& each) {
    FeedFrame(*frame, device, audio, each);
}

}  // namespace varkona::test
