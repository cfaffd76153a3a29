// The settings file: any bytes as "Varkona.ini". Every stored setting is read,
// written back and read again; the modem is then built from the values as
// they were read.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "FuzzSupport.h"
#include "app/MainSettings.h"
#include "base/SettingsStore.h"
#include "modem/ModemEngine.h"

namespace {

// The folder is made once per process, on the first call, and every later input reuses it. mkdtemp
// replaces the X characters in place, so the template must be a writable array and not a pointer
// to a literal.
const std::filesystem::path& Folder() {
    static const std::filesystem::path dir = [] {
        char tmpl[] = "/tmp/varkona-fuzz-settings-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) {
            std::abort();
        }
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varkona;
    const auto ini = Folder() / "Varkona.ini";
    {
        // The inner scope closes the stream, which flushes it, before SettingsStore opens the same
        // path. Truncating keeps bytes of an earlier, longer input out of this one.
        std::ofstream out(ini, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ModemSettings m;
    {
        SettingsStore store(ini);
        MainSettings settings(store);
        m.mode = ModeFromNumber(settings.mode);
        m.inverted = settings.invQpsk;
        m.dual = settings.secondRxChannel;
        m.net = settings.net;
        m.afc = settings.afc;
        m.squelch = settings.squelch;
        m.squelchThreshold = settings.sqThreshold;
        m.lastFrequency = settings.lastFq;
        m.transmitOffset = settings.offset;
        m.frequencyMode = FrequencyModeFromNumber(settings.freqMode);
        // The results are dropped on purpose: these two calls only run the raw and the integer
        // reader over the input bytes.
        store.ReadRaw("Text", "F1Text");
        store.ReadInt("Misc", "Mode", 0);
    }
    {
        // What was written back reads again.
        SettingsStore store(ini);
        MainSettings settings(store);
    }
    // A fixed seed makes the samples the same in every run, so a failure depends on the settings
    // bytes and can be repeated. The unsigned product wraps modulo 2^32 and the upper 16 bits
    // become the sample; the first one is 15496.
    static const std::vector<std::int16_t> noise = [] {
        std::vector<std::int16_t> v(1024);
        std::uint32_t seed = 1;
        for (auto& x : v) {
            seed = seed * 1664525u + 1013904223u;
            x = static_cast<std::int16_t>(seed >> 16);
        }
        return v;
    }();
    ModemEngine engine(m);
    engine.SelectMode(m.mode);
    engine.ProcessBlock(noise, 3);
    engine.RunAfc();
    engine.UpdateSquelch();
    std::filesystem::remove(ini);
    return 0;
}
