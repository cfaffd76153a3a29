#include "textwin/RxTextFlow.h"

namespace varkona {

RxStep RxTextFlow::Feed(std::uint8_t c, RxOrigin origin) {
    RxStep step;
    step.colour = origin;
    step.action = ClassifyRxChar(last_, c);
    switch (step.action) {
        case RxAppend::Drop:
            return step;  // a dropped code does not count as the previous character
        case RxAppend::Swallow:
            break;
        case RxAppend::LineBreak:
            column_ = 0;
            breakPending_ = false;
            ownBreak_ = false;
            break;
        case RxAppend::Backspace:
            // Nothing of the new line is shown yet: there is nothing of its own to delete.
            if (breakPending_ || (column_ == 0 && ownBreak_)) {
                step.action = RxAppend::Drop;
                return step;
            }
            // Deleting a line break leaves a line of unknown length: never empty.
            column_ = column_ > 0 ? column_ - 1 : 1;
            break;
        case RxAppend::Insert:
            if (c == '\n') {
                column_ = 0;
                breakPending_ = false;
                ownBreak_ = false;
                break;
            }
            if (breakPending_) {
                step.newLineFirst = column_ > 0;
                column_ = 0;
                ownBreak_ = true;
                breakPending_ = false;
            }
            ++column_;
            break;
    }
    last_ = c;
    return step;
}

}  // namespace varkona
