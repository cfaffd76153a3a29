#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/MixerProgram.h"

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

}  // namespace
}  // namespace varkona
