#pragma once

namespace varkona {

// What a retune of a channel moves.
enum class TuneTarget {
    // Only the transmit frequency: it follows when the channel is the
    // transmit channel and the transmit frequency is not locked.
    Transmit,
    // Only the channel's receivers.
    Receive,
    // The receivers, and the transmit frequency with them as above.
    Both,
};

constexpr bool MovesTransmit(TuneTarget target) {
    return target != TuneTarget::Receive;
}
constexpr bool MovesReceivers(TuneTarget target) {
    return target != TuneTarget::Transmit;
}

}  // namespace varkona
