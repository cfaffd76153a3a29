/*
 * Resolves text to an index in a device list in two passes. An exact, case-sensitive comparison
 * with names and descriptions runs first and stops at the first hit. Failing that, a substring
 * search collects its hits and accepts only a single one.
 */
#include "audio/SoundDeviceMatch.h"

#include <algorithm>
#include <cctype>

namespace varkona {

namespace {

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != text.end();
}

}  // namespace

std::optional<int> MatchSoundDevice(const std::vector<SoundDeviceEntry>& devices,
                                    std::string_view wanted, std::vector<std::string>* candidates) {
    if (candidates != nullptr) {
        candidates->clear();
    }
    // std::search finds an empty part at the start of any non-empty text, so without this return a
    // lone device would match empty input.
    if (wanted.empty()) {
        return std::nullopt;
    }
    // With devices USB and USB 2, the text USB picks the first here; the substring pass alone
    // would find both and return nothing.
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].name == wanted || devices[i].description == wanted) {
            return static_cast<int>(i);
        }
    }
    std::vector<int> found;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (ContainsIgnoringCase(devices[i].name, wanted) ||
            ContainsIgnoringCase(devices[i].description, wanted)) {
            found.push_back(static_cast<int>(i));
            if (candidates != nullptr) {
                candidates->push_back(devices[i].description == devices[i].name
                                          ? devices[i].name
                                          : devices[i].description + " (" + devices[i].name + ")");
            }
        }
    }
    if (found.size() == 1) {
        return found[0];
    }
    return std::nullopt;
}

}  // namespace varkona
