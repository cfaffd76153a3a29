/*
 * Holds a table of variable-length codes, indexed by character, and unfolds it into a binary tree
 * in the constructor. Nodes live in one vector and refer to their children by index, with the root
 * at 0. Following a code's bits from the root leads to the node that carries its character.
 */
#include "modem/codec/PactorHuffman.h"

namespace varkona {

// clang-format off
const std::array<PactorHuffman::Code, 128> PactorHuffman::kCodes = {{
    {15, 0x79C6}, {15, 0x79C5}, {15, 0x79C4}, {15, 0x79C3},
    {15, 0x79C2}, {15, 0x79C1}, {15, 0x79C0}, {15, 0x787F},
    {15, 0x787E}, {15, 0x787D}, {6, 0x000D}, {15, 0x787C},
    {15, 0x787B}, {6, 0x000C}, {15, 0x787A}, {15, 0x7879},
    {15, 0x7877}, {15, 0x7876}, {15, 0x7875}, {15, 0x7874},
    {15, 0x7873}, {15, 0x7872}, {15, 0x7871}, {15, 0x7870},
    {15, 0x786F}, {15, 0x786E}, {15, 0x79C7}, {15, 0x786D},
    {10, 0x0319}, {15, 0x786C}, {15, 0x7878}, {15, 0x637F},
    {2, 0x0002}, {11, 0x079D}, {12, 0x0C6C}, {13, 0x051B},
    {13, 0x02B9}, {12, 0x0C6D}, {12, 0x0F39}, {12, 0x0C6E},
    {9, 0x019B}, {9, 0x019C}, {12, 0x028C}, {12, 0x0F3E},
    {7, 0x0065}, {11, 0x00AF}, {7, 0x0064}, {11, 0x079E},
    {8, 0x00C7}, {9, 0x0050}, {10, 0x005A}, {10, 0x005B},
    {10, 0x005C}, {10, 0x0055}, {10, 0x005D}, {10, 0x005E},
    {10, 0x005F}, {10, 0x0052}, {11, 0x0147}, {14, 0x3C34},
    {13, 0x02BA}, {10, 0x03C2}, {12, 0x0F3F}, {10, 0x0335},
    {13, 0x02B8}, {8, 0x0029}, {8, 0x00CF}, {8, 0x00F1},
    {7, 0x000D}, {8, 0x00C0}, {8, 0x00CC}, {11, 0x00A7},
    {10, 0x00A2}, {8, 0x00F2}, {10, 0x0306}, {10, 0x0334},
    {9, 0x019D}, {9, 0x01EA}, {9, 0x01E0}, {9, 0x0028},
    {9, 0x002C}, {10, 0x03D7}, {9, 0x0182}, {7, 0x007B},
    {8, 0x00F4}, {10, 0x0307}, {10, 0x0318}, {10, 0x0054},
    {13, 0x02BB}, {14, 0x0A35}, {10, 0x0319}, {14, 0x0A34},
    {14, 0x3C35}, {14, 0x3C37}, {14, 0x31BF}, {12, 0x0F0C},
    {14, 0x3C38}, {5, 0x0008}, {7, 0x0006}, {6, 0x0013},
    {5, 0x0007}, {3, 0x0003}, {7, 0x0007}, {6, 0x0007},
    {6, 0x0004}, {4, 0x000D}, {11, 0x00A6}, {7, 0x0015},
    {6, 0x0002}, {6, 0x000B}, {4, 0x0005}, {6, 0x0012},
    {8, 0x00C2}, {10, 0x03D6}, {4, 0x000E}, {5, 0x0004},
    {5, 0x0000}, {5, 0x001F}, {8, 0x00C3}, {7, 0x000C},
    {10, 0x031A}, {10, 0x0056}, {7, 0x0062}, {14, 0x31BE},
    {14, 0x3C36}, {14, 0x31BD}, {14, 0x31BC}, {16, 0x6378},
}};
// clang-format on

PactorHuffman::PactorHuffman() {
    nodes_.reserve(1024);
    nodes_.emplace_back();
    for (std::size_t s = 0; s < kCodes.size(); ++s) {
        const Code code = kCodes[s];
        // An index rather than a reference, because emplace_back may move the nodes.
        std::size_t at = 0;
        // Bits are taken from the highest of length down, so leading zeros count: entry 101,
        // length 3 and value 3, follows branches 0, 1, 1.
        for (int bit = code.length - 1; bit >= 0; --bit) {
            const int b = (code.value >> bit) & 1;
            std::int16_t next = nodes_[at].branch[static_cast<std::size_t>(b)];
            // A negative branch means no child yet. The new node's index is the current size, so
            // it is linked just before being appended. With 128 codes of at most 16 bits there can
            // be no more than 2049 nodes, well inside int16_t.
            if (next < 0) {
                next = static_cast<std::int16_t>(nodes_.size());
                nodes_[at].branch[static_cast<std::size_t>(b)] = next;
                nodes_.emplace_back();
            }
            at = static_cast<std::size_t>(next);
        }
        // The character is the table position itself, so the order of kCodes matters. If two
        // entries have the same bits and length, the later one stays.
        nodes_[at].symbol = static_cast<std::uint8_t>(s);
    }
}

}  // namespace varkona
