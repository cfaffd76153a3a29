#pragma once

#include <string>

#include "modem/codec/CharacterOutput.h"

namespace varkona {

// Collects a channel's decoded characters (the low 8 bits of each code) in
// its text buffer until the engine hands them to the receive view.
class ChannelTextSink : public CharacterOutput {
public:
    explicit ChannelTextSink(std::string& text) : text_(text) {}

    void Character(int channel, int code) override {
        (void)channel;
        text_.push_back(static_cast<char>(static_cast<unsigned>(code) & 0xFFu));
    }

private:
    std::string& text_;
};

}  // namespace varkona
