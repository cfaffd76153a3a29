#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varkona {

// The controller's own CI-V address.
constexpr std::uint8_t kCivControllerAddress = 0xE0;
// The one radio that takes a four-byte frequency (the IC735).
constexpr std::uint8_t kCivFourByteAddress = 0x04;

// A CI-V "set operating frequency" frame: FE FE addr E0 05, the frequency in
// hertz as packed BCD (least significant pair first; four bytes for address
// 0x04, five otherwise), FD. Digits above what the frame holds are dropped.
std::vector<std::uint8_t> BuildCivFrequencyFrame(std::uint8_t address, std::uint64_t hertz);

// A band's spectrum start (kilohertz) as whole hertz, rounded half up; 0 for
// a start that is zero, negative or not a number.
std::uint64_t CivHertzFromKhz(float kilohertz);

// The radio model list of the PTT interface dialog: "04   IC735", ...
const std::vector<std::string>& CivModelList();
// The baud rates offered for CI-V: "1200" ... "19200".
const std::vector<std::string>& CivBaudList();

// "IcomAddr" from a model text: its leading hexadecimal number of at most
// two digits ("5c   IC756PRO" -> 0x5c, "7" -> 7); current when there is none.
int ParseCivAddress(std::string_view text, int current);
// "SerialSpeed" from a baud text: its leading decimal number; 1200 when there
// is none or it is 0.
int ParseBaudText(std::string_view text);

// Index of the first entry of list beginning with prefix; -1 when none.
int FindEntryWithPrefix(const std::vector<std::string>& list, std::string_view prefix);

}  // namespace varkona
