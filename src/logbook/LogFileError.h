#pragma once

#include <stdexcept>
#include <string>

namespace varkona {

// A read or write error while a log operation runs (full disk, I/O error, a
// file that vanished). Its what() is the text shown to the operator.
class LogFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Cannot write /path: No space left on device" from an errno value.
std::string FileErrorText(const char* verb, const std::string& path, int err);

}  // namespace varkona
