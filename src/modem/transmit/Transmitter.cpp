/*
 * Fills audio buffers with a whole transmission, driven by one counter whose ranges stand for the
 * phases. For each sample Refill() asks the modulator for output, and when a symbol is due
 * SymbolStep() picks the next one. StateAdvance() moves the counter on only while ready_ is set,
 * which holds it still during a character's symbols. TextStep() pulls characters from the source
 * and jumps the counter to P for the ending, where CwElementStep() takes over if Morse text is
 * waiting. The end is recognised by the address of a marked buffer, so the caller has to hand that
 * same buffer back.
 */
#include "modem/transmit/Transmitter.h"

#include <limits>
#include <utility>

#include "modem/codec/MorseTable.h"

namespace varkona {

namespace {

constexpr std::uint32_t P = Transmitter::kPostamble;

}  // namespace

Transmitter::Transmitter(Modulator& modulator) : modulator_(modulator) {}

void Transmitter::SetCwId(bool useCwId, std::string cwId, int fastCwId) {
    useCwId_ = useCwId;
    cwId_ = std::move(cwId);
    fastCwId_ = fastCwId;
}

// Only leaves a request; the next Refill() resets the state. Dropping the marker keeps a buffer
// from the previous transmission from ending the new one.
void Transmitter::Start() {
    startRequested_ = true;
    finalBuffer_ = nullptr;
}

// `available` tells a real character 0 from an empty or absent source, as both return 0.
std::uint8_t Transmitter::Fetch(bool& available) {
    available = false;
    if (source_ == nullptr) {
        return 0;
    }
    const std::optional<std::uint8_t> c = source_->NextCharacter();
    if (!c) {
        return 0;
    }
    available = true;
    return ApplySpecialRule(*c);
}

std::uint8_t Transmitter::ApplySpecialRule(std::uint8_t c) {
    // The end-and-clear code goes on as a plain end code. The source is emptied at the start of
    // the next Refill(), not in the middle of filling a buffer.
    if (c == kEndClearCode) {
        clearRequest_ = true;
        return kEndCode;
    }
    if (c == kCwIdCode && !useCwId_) {
        return 0;
    }
    return c;
}

RefillResult Transmitter::Refill(std::span<std::int16_t> buffer) {
    if (clearRequest_) {
        clearRequest_ = false;
        if (source_ != nullptr) {
            source_->Clear();
        }
    }
    // Compares addresses, not contents. The check comes before the fill, so the returned buffer is
    // left untouched, and a pending start request takes precedence over finishing.
    if (!startRequested_ && finalBuffer_ != nullptr && buffer.data() == finalBuffer_) {
        counter_ = 0;
        finalBuffer_ = nullptr;
        return RefillResult::Finished;
    }
    if (startRequested_) {
        startRequested_ = false;
        counter_ = 0;
        ending_ = false;
        // Both flags are set so that the very first sample runs a symbol step instead of waiting
        // for the modulator's clock to wrap.
        symbolDue_ = true;
        ready_ = true;
        cwText_.clear();
        cwPos_ = 0;
        morsePattern_ = 0;
    }
    const bool canTransmit = mode_ == ModemMode::Bpsk31 || mode_ == ModemMode::Qpsk31 ||
                             mode_ == ModemMode::Fsk31 || mode_ == ModemMode::Fsk31B ||
                             mode_ == ModemMode::Fsk63 || mode_ == ModemMode::Bpsk63;
    if (!canTransmit || encoder_ == nullptr) {
        return RefillResult::NotQueued;
    }
    for (std::int16_t& sample : buffer) {
        // After a start this runs for the first sample only: the symbol step below moves the
        // counter to 1 even if no character is waiting, and lead-in and preamble go out meanwhile.
        if (counter_ == 0 && cwPos_ >= cwText_.size()) {
            StartCheck();
        }
        if (symbolDue_) {
            SymbolStep(buffer.data());
        }
        sample = modulator_.Sample(symbolDue_);
    }
    return RefillResult::Queued;
}

// Looks at the first character before the carrier rises, so that a leading end code can skip
// everything. Any other character is kept in current_ with pending_ set, and TextStep() uses it
// after the preamble instead of fetching again.
void Transmitter::StartCheck() {
    pending_ = false;
    std::uint8_t c = 0;
    if (!ending_) {
        bool available = false;
        c = Fetch(available);
        if (!available) {
            return;
        }
    }
    current_ = c;
    symbolDue_ = true;
    ready_ = true;
    if (c == kEndCode) {
        // A transmission that starts with its end code sends nothing at all.
        counter_ = kEnded;
        nextSymbol_ = Modulator::kOff;
        ending_ = true;
    } else {
        pending_ = true;
    }
}

void Transmitter::SymbolStep(const std::int16_t* buffer) {
    symbolDue_ = false;
    // StateAdvance() then counts from 2 to 3 each time, which stays below 5 and repeats symbol 0.
    if (tune_ && counter_ > 2) {
        counter_ = 2;
    }
    if (ready_) {
        StateAdvance(buffer);
    }
    // Below P + 10 no Morse element has started yet, so a pending CW text
    // still gets the postamble's idle symbols (and with them the "00" that
    // ends the last character).
    const bool noElement = morsePattern_ == 0 && elementCountdown_ == 0;
    if (counter_ >= 5 && counter_ < P + 10 && noElement) {
        int symbol = encoder_->NextSymbol();
        ready_ = encoder_->CharacterDone();
        // Adding 3 modulo 4 is one step back without going negative: from phase 0 a zero symbol
        // gives 3, a nonzero one gives 1.
        if (mode_ == ModemMode::Fsk31 || mode_ == ModemMode::Fsk63) {
            // FSK is sent as a quarter turn per symbol one way or the other:
            // a tone baud/4 above or below the carrier.
            fskPhase_ = symbol != 0 ? (fskPhase_ + 1) & 3 : (fskPhase_ + 3) & 3;
            symbol = fskPhase_;
        }
        nextSymbol_ = symbol;
    }
    // Needed once per symbol period even when the symbol is unchanged; otherwise the modulator
    // would replay the last crossfade from its start.
    modulator_.SetSymbol(nextSymbol_);
}

void Transmitter::StateAdvance(const std::int16_t* buffer) {
    const bool cwBusy = morsePattern_ != 0 || cwPos_ < cwText_.size() || elementCountdown_ != 0;
    // A CW request sets the counter to P, so idle symbols and then plain carrier run up to P + 28
    // before the first Morse element. Without CW text the carrier lasts until P + 45.
    if (counter_ >= P + 28 && cwBusy) {
        CwElementStep();
        return;
    }
    // Stops at the maximum, because wrapping to 0 would begin a new lead-in.
    if (counter_ != std::numeric_limits<std::uint32_t>::max()) {
        ++counter_;
    }
    const std::uint32_t c = counter_;
    if (c < 5) {
        if (c == 1) {
            // With both symbols off, the SetSymbol(0) that follows in SymbolStep() ramps up from
            // silence.
            modulator_.ForceOff();
        }
        symbolDue_ = false;
        nextSymbol_ = 0;
    } else if (c <= 40) {
        // Preamble: the encoder's idle symbols.
    } else if (c < P) {
        TextStep();
    } else if (c < P + 10) {
        ready_ = true;
        symbolDue_ = false;
    } else if (c < P + 46) {
        ready_ = true;
        symbolDue_ = false;
        nextSymbol_ = 0;
    } else if (c == P + 46) {
        // The ramp down takes this whole symbol. The buffer is marked one symbol later at the
        // earliest, so the ramp is already complete when the marked buffer ends.
        symbolDue_ = false;
        nextSymbol_ = Modulator::kOff;
    } else {
        symbolDue_ = false;
        nextSymbol_ = Modulator::kOff;
        // Only the first buffer to get here is marked; later ones are filled with silence until it
        // comes back.
        if (finalBuffer_ == nullptr) {
            finalBuffer_ = buffer;
        }
    }
}

// Runs once per finished character. With nothing to fetch it leaves ready_ set, so the encoder
// supplies an idle symbol and the next symbol tries again.
void Transmitter::TextStep() {
    std::uint8_t c = current_;
    if (!pending_ && !ending_) {
        bool available = false;
        c = Fetch(available);
        if (!available) {
            return;  // idle until a character arrives
        }
    }
    if (ending_) {
        c = 0;
    }
    pending_ = false;
    current_ = c;
    if (c == kCwIdCode) {
        cwText_ = "T  " + cwId_ + " ";
        cwPos_ = 0;
        counter_ = P;
        symbolDue_ = false;
        ready_ = true;
        elementCountdown_ = 0;
        if (!imdActive_ && listener_ != nullptr) {
            listener_->CwIdStarted("CWID: " + cwId_);
        }
    } else if (c == kEndCode) {
        ending_ = true;
        if (previous_ == kCwIdCode) {
            counter_ = kEnded;
            nextSymbol_ = Modulator::kOff;
            symbolDue_ = true;
        } else {
            counter_ = P;
            symbolDue_ = false;
        }
        ready_ = true;
    } else {
        // Holds the counter until the encoder reports the character done; SymbolStep() takes its
        // first symbol in this same pass.
        ready_ = false;
        encoder_->LoadCharacter(c);
        if (listener_ != nullptr) {
            listener_->CharacterSent(c);
        }
    }
    previous_ = c;
}

// Sends one symbol's worth of Morse per call. Patterns are read from the lowest bit: 1 is a dash,
// 0 a dot, and a remaining value of 1 marks the end of the character. Pattern 5 (binary 101) is
// thus a dash, a dot and the closing gap.
void Transmitter::CwElementStep() {
    const int u = fastCwId_ == 1 ? 2 : 1;
    if (elementCountdown_ == 0) {
        if (morsePattern_ == 0) {
            const auto ch = static_cast<std::uint8_t>(cwText_[cwPos_]);
            ++cwPos_;
            morsePattern_ = kMorseTable[ch];
            if (cwPos_ >= cwText_.size()) {
                // What was typed after the CW request is never sent.
                bool available = true;
                while (available) {
                    Fetch(available);
                }
            }
        }
        if (morsePattern_ != 0) {
            if (morsePattern_ > 1) {
                // The count includes the gap after the element: with u = 1 a dash is 3 symbols on
                // and 1 off, a dot 1 on and 1 off.
                elementCountdown_ = (morsePattern_ & 1u) != 0 ? 4 * u : 2 * u;
                nextSymbol_ = 0;
            } else {
                nextSymbol_ = Modulator::kOff;
                // These 2 * u silent symbols add to the gap of the last element, making 3 * u
                // between characters.
                elementCountdown_ = 2 * u;
            }
            morsePattern_ >>= 1;
        }
    }
    ready_ = true;
    symbolDue_ = false;
    --elementCountdown_;
    if (elementCountdown_ <= u - 1) {
        nextSymbol_ = Modulator::kOff;
    }
    // Keeps the counter in the CW range for the next call. Once no Morse is left it counts to P +
    // 47, which marks the final buffer without any further carrier.
    counter_ = P + 46;
}

}  // namespace varkona
