// Log lines and log files: any line the log can read is written back the
// same way after the first rewrite, and reading never fails on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "logbook/LogFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varkona;
    TextReader in(fuzz::MemoryFile(data, size), "fuzz.log");
    std::string line;
    QsoRecord record(0.0);
    while (in.ReadLine(line)) {
        QsoRecord start(0.0);
        const bool startOnly = LogFile::Parse(line, ParseKind::StartOnly, start);
        if (!LogFile::Parse(line, ParseKind::Full, record)) {
            continue;
        }
        fuzz::Check(startOnly, "a full record is a start-only record too");
        const std::string once = LogFile::Format(record);
        fuzz::Check(!once.empty() && once.back() == '\n' &&
                        once.find('\n') == once.size() - 1,
                    "a record is one line");
        QsoRecord again(0.0);
        fuzz::Check(LogFile::Parse(once, ParseKind::Full, again), "a written line reads");
        fuzz::Check(LogFile::Format(again) == once, "a written line reads back the same");
    }
    return 0;
}
