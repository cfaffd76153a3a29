#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace varkona {

// Which side of the carrier the radio's receiver puts the audio: upper
// sideband adds the audio frequency to the dial, lower subtracts it.
enum class Sideband { Upper, Lower };

// Where the radio is and how often to ask it.
struct HamlibDialConfig {
    int model = 2;                        // Hamlib model number (2: NET rigctl, 4: FLRig, 1: dummy)
    std::string port = "localhost:4532";  // as `rigctl -r`: a device path or HOST:PORT
    int pollMs = 1000;                    // between readings, 200..10000
};

// The radio as last read.
struct HamlibDialReading {
    bool connected = false;  // the last reading succeeded
    double dialHz = 0.0;     // the dial (carrier) frequency, Hz; 0 until read once
    Sideband sideband = Sideband::Upper;
    std::string mode;          // Hamlib's mode name ("USB", "PKTLSB", ...)
    std::string error;         // why the radio could not be read, while not connected
    std::uint64_t serial = 0;  // rises with every change of the fields above
};

// The sideband of a Hamlib mode name: lower for LSB, PKTLSB and ECSSLSB,
// upper for every other (data modes are run in upper sideband by convention).
Sideband SidebandOfMode(const std::string& mode);

// Hamlib switches LC_NUMERIC to "C" around its calls and back to the name it
// saved before, a name its own switch has already freed unless it was "C".
// This sets the process's LC_NUMERIC to "C" once, so those switches change
// nothing. Call it on the main thread before the first Hamlib call (the
// window's own numbers are formatted by Qt and do not follow LC_NUMERIC).
void UseCNumericLocaleForHamlib();

// Reads a radio's dial frequency and mode through Hamlib's own API on a worker
// thread, about once per poll interval, read only: it never sets anything on
// the radio. A radio that cannot be reached is tried again every interval;
// nothing here ever blocks the caller for longer than it takes to copy the
// last reading.
class HamlibDial {
public:
    explicit HamlibDial(HamlibDialConfig config);
    // Stops the worker. A worker caught in a long Hamlib call (a network
    // connect that hangs) is left to end by itself after a second, so this
    // never holds up the window for longer.
    ~HamlibDial();
    HamlibDial(const HamlibDial&) = delete;
    HamlibDial& operator=(const HamlibDial&) = delete;

    HamlibDialReading Latest() const;
    const HamlibDialConfig& Config() const { return config_; }

    // Every model Hamlib offers: (number, "Maker Model"), by number.
    static std::vector<std::pair<int, std::string>> Models();

private:
    // What the worker and the owner share; the worker keeps it alive.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;
        bool finished = false;
        HamlibDialReading latest;
        void Publish(const HamlibDialReading& r);
    };
    static void Run(HamlibDialConfig config, const std::shared_ptr<Shared>& shared);

    HamlibDialConfig config_;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

}  // namespace varkona
