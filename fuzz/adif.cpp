// ADIF import: the reader over any bytes. Every value comes out as UTF-8, and
// a record that converts to a contact gives a log line that reads back the same.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "logbook/Adif.h"
#include "logbook/LogFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varkona;
    TextReader in(fuzz::MemoryFile(data, size), "fuzz.adi");
    AdifReader reader(in);
    AdifRecord record;
    QsoRecord qso(0.0);
    std::string problem;
    while (reader.Next(record)) {
        for (const auto& f : record.fields) {
            fuzz::Check(IsValidUtf8(f.value), "ADIF values are UTF-8");
        }
        if (!AdifToQso(record, qso, &problem)) {
            fuzz::Check(!problem.empty(), "a refused record says why");
            continue;
        }
        const std::string line = LogFile::Format(qso);
        QsoRecord back(0.0);
        fuzz::Check(LogFile::Parse(line, ParseKind::Full, back), "an imported contact's line reads");
        fuzz::Check(LogFile::Format(back) == line, "an imported contact's line is stable");
        FormatAdifRecord(back);
    }
    return 0;
}
