/*
 * Applies a set of levels to a mixer backend in one pass and records which of them were accepted.
 * ApplyMixerSettings opens the mixer, sets the two masters, walks the playback and then the
 * recording sources, and closes it again. Each level goes through SetLevel, which scales it to the
 * line's own range with MixerControlValue. Accepted levels are gathered in a local bit set and
 * published at the end for MixerSuccessBits, while the report is written along the way.
 */
#include "audio/MixerSettings.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>

namespace varkona {

namespace {

// Shared by the whole process and atomic, so it can be read from another thread during a run. A
// run stores it once, on leaving, so a reader sees the previous result until then and no
// half-built one.
std::atomic<unsigned> successBits{kMixerAllSet};

// The report, written line by line as the run goes (CR LF line ends).
class Report {
public:
    // With an empty path, or a file that cannot be opened, the stream stays closed and Line does
    // nothing, so a report problem does not stop the run. Binary mode keeps the CR LF from being
    // translated.
    explicit Report(const std::filesystem::path& path) {
        if (!path.empty()) {
            out_.open(path, std::ios::binary | std::ios::trunc);
        }
    }
    void Line(const std::string& text) {
        if (out_.is_open()) {
            out_ << text << "\r\n";
            // Flushed per line so that the file shows how far a run came if a mixer call hangs or
            // crashes.
            out_.flush();
        }
    }
    void Value(const char* label, long value) { Line(label + std::to_string(value)); }

private:
    std::ofstream out_;
};

// A line without a volume control yields false, and its success bit stays clear.
bool SetLevel(MixerBackend& mixer, int lineId, int level) {
    const auto range = mixer.VolumeRange(lineId);
    return range && mixer.SetVolume(lineId, MixerControlValue(level, *range));
}

}  // namespace

// Levels outside 0 to 255 are clamped first. The division drops the fraction, so results lean
// towards the minimum: level 127 on 0..16 gives 2032 / 255 = 7, and on -6000..0 it gives -6000 +
// 2988 = -3012.
long MixerControlValue(int level, const MixerVolumeRange& range) {
    const long long v = std::clamp(level, 0, kMixerLevelMax);
    const long long span = static_cast<long long>(range.maximum) - range.minimum;
    return static_cast<long>(range.minimum + v * span / kMixerLevelMax);
}

unsigned MixerSuccessBits() {
    return successBits.load();
}

bool ApplyMixerSettings(const MixerLevels& levels, MixerBackend& mixer,
                        const std::filesystem::path& reportPath) {
    // Returns before the report is created, so an existing report file is left as it was.
    if (!levels.volumeCtrl) {
        successBits = kMixerAllSet;
        return false;
    }
    unsigned bits = 0;
    Report report(reportPath);
    report.Line("Target: ---------------------------------------------");
    report.Value("iSourceVolume: ", levels.sourceVolume);
    report.Value("iMasterOutVolume: ", levels.masterOutVolume);
    report.Value("iMasterInVolume: ", levels.masterInVolume);
    report.Value("iWaveVolume: ", levels.waveVolume);
    report.Value("iSource: ", levels.source);
    report.Value("bSelectSource: ", levels.selectSource ? 1 : 0);
    report.Value("bVolumeCtrl: ", levels.volumeCtrl ? 1 : 0);
    report.Value("iMixerDev: ", levels.mixerDevice);

    const int rc = mixer.Open(levels.mixerDevice);
    if (rc != 0) {
        // No bits are set at this point, so a failed open publishes zero, and the report ends
        // after its Target section.
        successBits = bits;
        return false;
    }
    report.Line("Mixer: ---------------------------------------------");
    report.Value("mixerOpen rc: ", rc);
    const auto playback = mixer.Playback();
    const auto recording = mixer.Recording();
    report.Value("iOutputLineId: ", playback ? playback->id : -1);
    report.Value("iOutputSources: ", playback ? static_cast<long>(playback->sources.size()) : 0);
    report.Value("iOutputChannels: ", playback ? playback->channels : 0);
    report.Value("iInputLineId: ", recording ? recording->id : -1);
    report.Value("iInputSources: ", recording ? static_cast<long>(recording->sources.size()) : 0);
    report.Value("iInputChannels: ", recording ? recording->channels : 0);

    if (playback && SetLevel(mixer, playback->id, levels.masterOutVolume)) {
        bits |= kMixerPlaybackMasterSet;
    }
    if (recording && SetLevel(mixer, recording->id, levels.masterInVolume)) {
        bits |= kMixerRecordingMasterSet;
    }
    // Mute results are ignored here and below: a line may have no switch, and the success bits
    // cover levels only.
    if (levels.selectSource) {
        if (playback) {
            mixer.SetMute(playback->id, false);
        }
        if (recording) {
            mixer.SetMute(recording->id, false);
        }
    }

    report.Line("Out: ---------------------------------------------");
    int outputN = -1;
    if (playback) {
        for (std::size_t i = 0; i < playback->sources.size(); ++i) {
            const MixerSourceLine& line = playback->sources[i];
            if (line.kind == MixerLineKind::WaveOut) {
                report.Value("Wave Out, id: ", line.id);
                if (SetLevel(mixer, line.id, levels.waveVolume)) {
                    bits |= kMixerWaveOutputSet;
                }
                if (levels.selectSource) {
                    mixer.SetMute(line.id, false);
                }
                // Noted even if the level was refused, so the line can still be selected. With
                // several wave-output lines the last one counts.
                outputN = static_cast<int>(i);
            } else {
                report.Value("Other line,  id: ", line.id);
                if (levels.selectSource) {
                    mixer.SetMute(line.id, true);
                }
            }
        }
        if (levels.selectSource && outputN >= 0) {
            mixer.Select(playback->id, outputN);
        }
    }
    report.Value("output_n = ", outputN);

    report.Line("In: ---------------------------------------------");
    int inputN = -1;
    if (recording) {
        for (std::size_t i = 0; i < recording->sources.size(); ++i) {
            const MixerSourceLine& line = recording->sources[i];
            const bool lineIn = line.kind == MixerLineKind::LineIn;
            const bool mic = line.kind == MixerLineKind::Microphone;
            if (!lineIn && !mic) {
                report.Value("Other line, id: ", line.id);
                if (levels.selectSource) {
                    mixer.SetMute(line.id, true);
                }
                continue;
            }
            report.Value(lineIn ? "Line In, id: " : "Mic In, id: ", line.id);
            // True when the line's kind agrees with the setting. For source 1 the left side is
            // false, so a microphone (lineIn false) is wanted and a line input is not; any value
            // other than 0 therefore means microphone.
            const bool wanted = (levels.source == kMixerSourceLineIn) == lineIn;
            if (wanted) {
                // If several lines match, each gets the level and is unmuted, but the last is the
                // one selected.
                inputN = static_cast<int>(i);
                if (SetLevel(mixer, line.id, levels.sourceVolume)) {
                    bits |= kMixerSourceLineSet;
                }
            }
            if (levels.selectSource) {
                mixer.SetMute(line.id, !wanted);
            }
        }
        if (levels.selectSource && inputN >= 0) {
            // Passes the position in the sources list, not the line id.
            mixer.Select(recording->id, inputN);
        }
    }
    report.Value("input_n = ", inputN);
    report.Line("End. ---------------------------------------------");
    mixer.Close();
    successBits = bits;
    // True means the run was completed, even if no level was accepted; the bits tell which were.
    return true;
}

}  // namespace varkona
