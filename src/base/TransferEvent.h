#pragma once

namespace varkona {

// Which event a text hand-off follows.
enum class TransferEvent { CaptureBlock, PlayedBuffer };

}  // namespace varkona
