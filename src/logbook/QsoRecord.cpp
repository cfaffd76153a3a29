/*
 * Builds fresh contact records; Reset assigns a newly built one, so texts, numbers and valid all
 * go back too.
 */
#include "logbook/QsoRecord.h"

#include "logbook/LogDate.h"

namespace varkona {

QsoRecord::QsoRecord() : QsoRecord(logdate::NowUtc()) {}

QsoRecord::QsoRecord(double now) : start(now), end(now), dateA(now), dateB(now) {}

void QsoRecord::Reset() {
    Reset(logdate::NowUtc());
}

void QsoRecord::Reset(double now) {
    *this = QsoRecord(now);
}

}  // namespace varkona
