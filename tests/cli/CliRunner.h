#pragma once

#include <string>
#include <vector>

namespace varkona::test {

// What one run of varkona-cli produced.
struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built varkona-cli with `args`, feeding `input` on standard input.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {});

// A fresh temporary folder for one test, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace varkona::test
