#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace varkona {

// The Huffman code of compressed PACTOR frames: 128 symbols (7-bit character codes), 2 to 16
// bits each, and a bit-at-a-time decoding tree built from them.
class PactorHuffman {
public:
    struct Code {
        std::uint8_t length;  // bits
        std::uint16_t value;  // the first bit on the air is the most significant of `length`
    };
    static const std::array<Code, 128> kCodes;

    static constexpr int kNoSymbol = -1;

    // Builds the tree. Where two codes coincide the later symbol wins; where one code is a prefix
    // of another the shorter one is decoded.
    PactorHuffman();

    // Puts the cursor back at the root (start of a compressed frame).
    void Restart() { cursor_ = 0; }

    // Takes one bit; returns the symbol it completes, or kNoSymbol. A bit that leads nowhere
    // is ignored and leaves the cursor where it is.
    int Decode(int bit) {
        const std::int16_t next =
            nodes_[static_cast<std::size_t>(cursor_)].branch[bit != 0 ? 1 : 0];
        if (next < 0) {
            return kNoSymbol;
        }
        const Node& node = nodes_[static_cast<std::size_t>(next)];
        if (node.symbol != kNone) {
            cursor_ = 0;
            return node.symbol;
        }
        cursor_ = next;
        return kNoSymbol;
    }

    std::size_t NodeCount() const { return nodes_.size(); }

private:
    static constexpr std::uint8_t kNone = 255;
    struct Node {
        std::uint8_t symbol = kNone;
        std::array<std::int16_t, 2> branch{-1, -1};
    };

    std::vector<Node> nodes_;
    std::int16_t cursor_ = 0;
};

}  // namespace varkona
