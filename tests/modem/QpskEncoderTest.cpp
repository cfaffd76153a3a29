/*
 * Checks the QPSK encoder's output table against fixed values, then its phase sequences. Phases
 * drives a new encoder symbol by symbol, handing over the next character when the last is done;
 * once the text runs out the encoder idles.
 */
#include <gtest/gtest.h>

#include <vector>

#include "modem/codec/QpskCode.h"
#include "modem/codec/QpskEncoder.h"

namespace varkona {
namespace {

TEST(QpskCode, OutputTable) {
    const int expected[32] = {0, 3, 1, 2, 1, 2, 0, 3, 2, 1, 3, 0, 3, 0, 2, 1,
                              3, 0, 2, 1, 2, 1, 3, 0, 1, 2, 0, 3, 0, 3, 1, 2};
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(QpskCode::kOutput[static_cast<std::size_t>(k)], expected[k]) << k;
    }
}

std::vector<int> Phases(bool inverted, const char* text, int symbols) {
    QpskEncoder enc;
    enc.SetInverted(inverted);
    std::vector<int> phases;
    const char* p = text;
    for (int n = 0; n < symbols; ++n) {
        if (enc.CharacterDone() && *p != '\0') {
            enc.LoadCharacter(static_cast<unsigned char>(*p++));
        }
        phases.push_back(enc.NextSymbol());
    }
    return phases;
}

TEST(QpskEncoder, IdleSendsHalfTurns) {
    const auto phases = Phases(false, "", 40);
    // Adding 4 keeps the difference non-negative before the mask: from 3 to 1 gives 1 - 3 + 4 = 2,
    // half a turn.
    for (std::size_t n = 5; n < phases.size(); ++n) {
        EXPECT_EQ((phases[n] - phases[n - 1] + 4) & 3, 2) << n;
    }
}

TEST(QpskEncoder, InvertedMirrorsThePhase) {
    const auto normal = Phases(false, "CQ de test 73", 200);
    const auto inverted = Phases(true, "CQ de test 73", 200);
    bool sawQuarterTurn = false;
    for (std::size_t n = 0; n < normal.size(); ++n) {
        // Mirroring swaps 1 and 3 but leaves 0 and 2 alone, so the comparison proves something
        // only if odd phases occur; sawQuarterTurn makes sure of that.
        EXPECT_EQ(inverted[n], (4 - normal[n]) & 3) << n;
        if (n > 0 && ((normal[n] - normal[n - 1]) & 1) != 0) {
            sawQuarterTurn = true;
        }
    }
    EXPECT_TRUE(sawQuarterTurn);
}

}  // namespace
}  // namespace varkona
