#pragma once

#include <cstdint>

#include "modem/codec/Decoder.h"
#include "modem/receive/SymbolOutput.h"

namespace varkona {

// Sits between a channel's demodulators and the decoder of the current mode;
// switching modes only changes where it forwards. It always has a decoder.
class DecoderRouter : public SymbolOutput {
public:
    explicit DecoderRouter(Decoder& initial) : current_(&initial) {}

    void BitInput(int bit) override { current_->BitInput(bit); }
    void SymbolInput(std::int32_t i, std::int32_t q, std::int32_t level) override {
        current_->SymbolInput(i, q, level);
    }
    void Reset() override { current_->Reset(); }

    void SetDecoder(Decoder& decoder) { current_ = &decoder; }
    Decoder& Current() const { return *current_; }

private:
    Decoder* current_;
};

}  // namespace varkona
