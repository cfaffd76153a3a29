#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "app/MixerProgram.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

TEST(MixerProgram, PrefersTheVolumeControlThenAlsamixerInATerminal) {
    struct Case {
        std::set<std::string> installed;
        bool recording;
        std::string expected;  // program and arguments, space-separated; "" for none
        std::string card = {};
    };
    const Case cases[] = {
        {{"pavucontrol", "alsamixer", "xterm"}, true, "pavucontrol --tab=4"},
        {{"pavucontrol"}, false, "pavucontrol --tab=3"},
        {{"pavucontrol-qt"}, true, "pavucontrol-qt --tab=4"},
        {{"alsamixer", "xterm"}, true, "xterm -e alsamixer --view=capture"},
        {{"alsamixer", "gnome-terminal"}, false, "gnome-terminal -- alsamixer --view=playback"},
        {{"alsamixer", "xterm"}, false, "xterm -e alsamixer -D hw:1 --view=playback", "hw:1"},
        {{"alsamixer", "xterm"}, true, "xterm -e alsamixer --view=capture", "default"},
        {{"pavucontrol", "alsamixer", "xterm"}, true, "pavucontrol --tab=4", "hw:1"},
        {{"alsamixer"}, true, ""},  // no terminal to run it in
        {{"xterm"}, true, ""},
        {{}, false, ""},
    };
    for (const Case& c : cases) {
        const auto cmd = ChooseMixerProgram(
            c.recording, [&](std::string_view p) { return c.installed.count(std::string(p)) > 0; },
            c.card);
        std::string got;
        if (cmd) {
            got = cmd->program;
            for (const auto& a : cmd->arguments) {
                got += " " + a;
            }
        }
        EXPECT_EQ(got, c.expected);
    }
}

// Polls until the program has ended (the limit only guards against a hang).
void WaitForEnd(StartedProgram& p) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (p.Poll()) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the program did not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(MixerProgram, AProgramThatFailsAfterStartingIsReportedWithItsLastErrorLine) {
    struct Case {
        std::string script;    // the body of a shell script standing in for the mixer
        std::string expected;  // Failure(); "" for none
    };
    const Case cases[] = {
        {"echo 'Gtk-WARNING: cannot open display' >&2\n"
         "echo 'Connection to the sound server failed' >&2\nexit 1",
         "fake-mixer ended with exit status 1: Connection to the sound server failed"},
        // The last line, even without a newline and with blank lines after.
        {"printf 'first\\n  no such card hw:7  ' >&2\nexit 2",
         "fake-mixer ended with exit status 2: no such card hw:7"},
        {"echo 'last words' >&2\necho >&2\necho >&2\nexit 3",
         "fake-mixer ended with exit status 3: last words"},
        {"exit 4", "fake-mixer ended with exit status 4"},
        {"kill -TERM $$", "fake-mixer was ended by signal 15 (Terminated)"},
        // A clean end (the operator closed it) is no failure, whatever it wrote.
        {"echo 'some warning' >&2\nexit 0", ""},
        // Much output: the pipe is drained, so the program does not block.
        {"i=0; while [ $i -lt 2000 ]; do echo \"line $i of noise\" >&2; i=$((i+1)); done\n"
         "echo 'the real error' >&2\nexit 1",
         "fake-mixer ended with exit status 1: the real error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        test::TempDir dir;
        const auto script = dir / "fake-mixer";
        test::WriteFile(script, "#!/bin/sh\n" + c.script + "\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);

        // Found on the PATH as the real mixers are.
        const std::string oldPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
        setenv("PATH", (dir.Path().string() + ":" + oldPath).c_str(), 1);
        StartedProgram p(ProgramCommand{"fake-mixer", {"--tab=4"}});
        setenv("PATH", oldPath.c_str(), 1);

        EXPECT_EQ(p.StartError(), "");
        EXPECT_FALSE(p.Failure()) << "no verdict before it has ended";
        WaitForEnd(p);
        EXPECT_EQ(p.Failure().value_or(""), c.expected);
        EXPECT_FALSE(p.Poll()) << "stays ended";
    }
}

TEST(MixerProgram, AProgramThatCannotStartSaysWhy) {
    test::TempDir dir;
    const auto notExecutable = dir / "not-executable";
    test::WriteFile(notExecutable, "#!/bin/sh\nexit 0\n");
    const std::string missing = dir.File("no-such-mixer");
    for (const std::string& program : {missing, notExecutable.string()}) {
        StartedProgram p(ProgramCommand{program, {}});
        EXPECT_EQ(p.StartError().rfind("Cannot start " + program + ": ", 0), 0u) << p.StartError();
        EXPECT_FALSE(p.Poll());
        EXPECT_FALSE(p.Failure());
    }
}

}  // namespace
}  // namespace varkona
