#pragma once

#include <cstdint>
#include <string>

namespace varkona {

// One logged contact: one line of the log file. Date-times are day counts
// (see LogDate.h); frequencies are in hertz.
struct QsoRecord {
    // A new record: number 0, texts empty, frequencies 0, not valid, and all
    // four date-times set to now (whole seconds, UTC).
    QsoRecord();
    explicit QsoRecord(double now);

    // Back to the new state with the given (or the current) time.
    void Reset();
    void Reset(double now);

    std::int32_t number = 0;
    std::string call;
    double start = 0;
    double end = 0;
    double dateA = 0;
    double dateB = 0;
    std::int32_t frequency2 = 0;
    std::int32_t frequency = 0;
    std::string text1;
    std::string mode;
    std::string rstSent;
    std::string rstReceived;
    std::string text2;
    std::string text3;
    std::string name;
    std::string qth;
    std::string notes;
    std::string text4;
    std::string text5;
    bool valid = false;
};

}  // namespace varkona
