/*
 * Turns an errno value into the message text shown for a failed log operation.
 */
#include "logbook/LogFileError.h"

#include <cstring>

namespace varkona {

std::string FileErrorText(const char* verb, const std::string& path, int err) {
    return std::string("Cannot ") + verb + " " + path + ": " + std::strerror(err);
}

}  // namespace varkona
