#pragma once

#include <sys/types.h>

#include <string>

namespace varkona {

// The external CAT program as the main frame sees it: started, watched and
// ended, nothing more (what passes between the two goes over the link server).
class CatProgram {
public:
    virtual ~CatProgram() = default;
    // Starts the program, ending one that still runs. settings: start it
    // with the argument "Settings" (its settings dialog). False when it
    // could not be started; nothing is remembered then.
    virtual bool Start(bool settings) = 0;
    // Ends a running program and forgets it.
    virtual void Terminate() = 0;
    // Whether the remembered program still runs; one that has ended is
    // forgotten.
    virtual bool IsRunning() = 0;
};

// The CAT program "kamrig" as a child process.
class CatProcess final : public CatProgram {
public:
    // program: the executable; by default DefaultCatProgramPath().
    explicit CatProcess(std::string program = DefaultCatProgramPath());
    ~CatProcess() override;
    CatProcess(const CatProcess&) = delete;
    CatProcess& operator=(const CatProcess&) = delete;

    bool Start(bool settings) override;
    // SIGTERM (the program unkeys the radio and quits), then SIGKILL after
    // two seconds if it is still there.
    void Terminate() override;
    bool IsRunning() override;

    pid_t Pid() const { return pid_; }
    const std::string& Program() const { return program_; }

    // $VARKONA_KAMRIG when set; else "kamrig" beside the running executable
    // when it is there, else "kamrig" looked up on PATH.
    static std::string DefaultCatProgramPath();

private:
    std::string program_;
    pid_t pid_ = 0;
};

}  // namespace varkona
