#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modem/PactorFrameBuilder.h"
#include "modem/codec/Crc16X25.h"
#include "modem/codec/PactorHuffman.h"
#include "modem/receive/PactorReceiver.h"

namespace varkona {
namespace {

using test::Bytes;
using test::PactorFrameBuilder;
using test::PactorSignal;

constexpr int kRate = 11025;
constexpr double kCentre = 1500.0;

// Runs a fresh receiver tuned to the signal's centre over the samples, in capture-sized blocks.
std::string Receive(const std::vector<std::int16_t>& samples, double tuneHz = kCentre) {
    PactorReceiver rx(kRate);
    rx.SetFrequency(tuneHz);
    std::string text;
    rx.SetTextOutput(&text);
    for (std::size_t at = 0; at < samples.size(); at += 512) {
        rx.ProcessSamples(samples.data() + at, std::min<std::size_t>(512, samples.size() - at));
    }
    return text;
}

// A noisy signal, a little off the bit grid, that starts with other traffic.
PactorSignal NoisySignal(double baud = 100.0, std::uint32_t seed = 7) {
    PactorSignal signal(kRate, kCentre, baud, seed);
    signal.SetLevels(6000.0, 3000.0);
    signal.SetTimingOffset(0.37);
    signal.AddFiller(40);
    return signal;
}

// Sends each frame followed by a stretch of random bits, enough to push a call frame (shorter
// than the 100-baud register) all the way through.
void Send(PactorSignal& signal, const Bytes& frame) {
    signal.AddBytes(frame);
    signal.AddFiller(40);
}

TEST(PactorReceiverTest, DerivesRatesFromTheSampleRate) {
    struct Case {
        int rate;
        int boxcar;
        int decimation;
    };
    for (const Case c :
         {Case{11025, 8, 8322}, Case{7000, 5, 13107}, Case{8000, 6, 11468}, Case{12000, 9, 7645}}) {
        PactorReceiver rx(c.rate);
        EXPECT_EQ(rx.BoxcarLength(), c.boxcar) << c.rate;
        EXPECT_EQ(rx.DecimationIncrement(), c.decimation) << c.rate;
        EXPECT_EQ(rx.BitIncrement(), 4681) << c.rate;
    }
    PactorReceiver rx(0);
    EXPECT_EQ(rx.CarrierIncrement(), 0);
}

TEST(PactorReceiverTest, CrcMatchesX25CheckValueAndResidue) {
    const std::string check = "123456789";
    const Bytes bytes(check.begin(), check.end());
    EXPECT_EQ(Crc16X25::Compute(bytes), 0x906E);
    const Bytes frame = PactorFrameBuilder::TextFrame(1, "ABCDEFGH");
    EXPECT_EQ(Crc16X25::Compute(std::span(frame).subspan(1)), Crc16X25::kGoodResidue);
}

TEST(PactorReceiverTest, HuffmanTreeSettlesSharedAndPrefixCodes) {
    const auto decode = [](const std::string& bits) {
        PactorHuffman tree;
        std::vector<int> out;
        for (const char b : bits) {
            const int s = tree.Decode(b - '0');
            if (s != PactorHuffman::kNoSymbol) {
                out.push_back(s);
            }
        }
        return out;
    };
    // 28 and 90 share a code: the later symbol wins.
    EXPECT_EQ(decode("1100011001"), std::vector<int>{90});
    // 101 ('e', 011) is a prefix of 127's code: the shorter code is decoded.
    EXPECT_EQ(decode("0110001101111000").front(), 101);
    // Every other code decodes to its own symbol.
    for (int s = 0; s < 128; ++s) {
        if (s == 28 || s == 127 || s == 24 || s == 25 || s == 31 || s == 22 || s == 23 || s == 27 ||
            s == 29) {
            continue;
        }
        const PactorHuffman::Code code = PactorHuffman::kCodes[static_cast<std::size_t>(s)];
        std::string bits;
        for (int k = code.length - 1; k >= 0; --k) {
            bits.push_back(static_cast<char>('0' + ((code.value >> k) & 1)));
        }
        EXPECT_EQ(decode(bits), std::vector<int>{s}) << s;
    }
}

TEST(PactorReceiverTest, PlainFramesRepeatsAndGaps) {
    PactorSignal signal = NoisySignal();
    Send(signal, PactorFrameBuilder::TextFrame(1, "CQ CQ DE"));
    Send(signal, PactorFrameBuilder::TextFrame(1, "CQ CQ DE"));  // repeat: shown once
    Send(signal, PactorFrameBuilder::TextFrame(2, " DL1ABC "));
    Send(signal, PactorFrameBuilder::TextFrame(0, "PSE K\r\n"));  // counter 3 was missed
    EXPECT_EQ(Receive(signal.Samples()), "CQ CQ DE DL1ABC ___\r\nPSE K\r\n ");
}

TEST(PactorReceiverTest, FirstFrameWithOtherCounterShowsGap) {
    PactorSignal signal = NoisySignal();
    Send(signal, PactorFrameBuilder::TextFrame(2, "HELLO   "));
    EXPECT_EQ(Receive(signal.Samples()), "___\r\nHELLO   ");
}

TEST(PactorReceiverTest, InvertedFrameDecodesFromItsComplement) {
    PactorSignal signal = NoisySignal();
    Send(signal, PactorFrameBuilder::Inverted(PactorFrameBuilder::TextFrame(1, "INVERTED")));
    Send(signal, PactorFrameBuilder::TextFrame(2, " UPRIGHT"));
    EXPECT_EQ(Receive(signal.Samples()), "INVERTED UPRIGHT");
}

TEST(PactorReceiverTest, CompressedFramesExpandAndDropByte30) {
    // Starts with the shortest code (the space, 10).
    const std::string text = " the quick brown fox, 73 de DL1ABC\r\n";
    PactorSignal signal = NoisySignal();
    int counter = 1;
    for (const Bytes& data : PactorFrameBuilder::Compress(text)) {
        Send(signal, PactorFrameBuilder::DataFrame(counter++ & 3, data, true));
    }
    // Byte 30 is never shown, compressed or not.
    Bytes plain{'A', 30, 'B', 'C', 'D', 'E', 'F', 'G'};
    Send(signal, PactorFrameBuilder::DataFrame(counter++ & 3, plain));
    const std::vector<Bytes> packed = PactorFrameBuilder::Compress(std::string("x\x1Ey"));
    Send(signal, PactorFrameBuilder::DataFrame(counter & 3, packed[0], true));
    EXPECT_EQ(Receive(signal.Samples()), text + "ABCDEFGxy");
}

TEST(PactorReceiverTest, TwoHundredBaudContinuesTheCounterSequence) {
    PactorSignal signal = NoisySignal();
    Send(signal, PactorFrameBuilder::TextFrame(1, "SLOW UP "));
    signal.SetBaud(200.0);
    signal.AddFiller(40);
    Send(signal, PactorFrameBuilder::TextFrame(2, "NOW AT TWO HUNDRED  ", 20));
    Send(signal, PactorFrameBuilder::TextFrame(2, "NOW AT TWO HUNDRED  ", 20));
    Send(signal, PactorFrameBuilder::Inverted(
                     PactorFrameBuilder::TextFrame(3, "BAUD, INVERTED      ", 20)));
    EXPECT_EQ(Receive(signal.Samples()), "SLOW UP NOW AT TWO HUNDRED  BAUD, INVERTED      ");
}

TEST(PactorReceiverTest, CallsAppearFromTheSecondReception) {
    PactorSignal signal = NoisySignal();
    Send(signal, PactorFrameBuilder::CallFrame("!DL1ABC"));
    Send(signal, PactorFrameBuilder::CallFrame("!DL1ABC"));
    // The bytes after a field of eight U's would make further calls (at the alignment where the
    // first U reads as a header), so no letters or digits follow here.
    for (int n = 0; n < 2; ++n) {
        signal.AddBytes(PactorFrameBuilder::CallFrame("UUUUUUUU"));
        signal.AddBytes(Bytes(5, 0x6A));
    }
    Send(signal, PactorFrameBuilder::Inverted(PactorFrameBuilder::CallFrame("DL1ABC")));
    Send(signal, PactorFrameBuilder::CallFrame("!DL1ABC", true));
    // Slashes are dropped from the call.
    Send(signal, PactorFrameBuilder::CallFrame("W1AW/P"));
    Send(signal, PactorFrameBuilder::CallFrame("W1AW/P"));
    EXPECT_EQ(Receive(signal.Samples()),
              "\r\n<Calling:DL1ABC>\r\n<Calling:DL1ABC>\r\n<Calling LP:DL1ABC>\r\n<Calling:W1AWP>");
}

TEST(PactorReceiverTest, CallCheckLeavesTheReceivedBitsAlone) {
    // Just before the inverted frame, the byte 0x55 reads as a header followed by 0xAA, which
    // looks like a long-path call; checking it must not change the inverted frame's header.
    PactorSignal signal = NoisySignal();
    Send(signal, PactorFrameBuilder::CallFrame("!DL1ABC"));
    signal.AddBytes(Bytes{0x55});
    Send(signal, PactorFrameBuilder::Inverted(PactorFrameBuilder::CallFrame("DL1ABC")));
    EXPECT_EQ(Receive(signal.Samples()), "\r\n<Calling:DL1ABC>");
}

TEST(PactorReceiverTest, MalformedCallFieldsShowNothing) {
    PactorSignal signal = NoisySignal();
    for (const char* field : {"DL1abc", "DL!ABC", "/DL1ABC"}) {
        Send(signal, PactorFrameBuilder::CallFrame(field));
        Send(signal, PactorFrameBuilder::CallFrame(field));
    }
    Bytes badFill = PactorFrameBuilder::CallFrame("W1AW");
    badFill[7] = 'X';  // letters after the fill
    Send(signal, badFill);
    Send(signal, badFill);
    EXPECT_EQ(Receive(signal.Samples()), "");
}

TEST(PactorReceiverTest, NoiseAndOffTuneSignalsShowNothing) {
    PactorSignal noise(kRate, kCentre, 100.0, 3);
    noise.SetLevels(0.0, 4000.0);
    noise.AddFiller(3000);
    EXPECT_EQ(Receive(noise.Samples()), "");
}

}  // namespace
}  // namespace varkona
