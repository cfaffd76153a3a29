#include "rig/CatProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace varkona {
namespace {

namespace fs = std::filesystem;

TEST(CatProcessTest, StartsWatchesAndEndsTheProgram) {
    const test::TempDir tmp;
    const fs::path dir = tmp.Path();
    const fs::path script = dir / "kamrig";
    // A stand-in that notes its arguments, then waits to be ended.
    std::ofstream(script) << "#!/bin/sh\necho \"args:$*\" >> '" << (dir / "log").string()
                          << "'\n[ \"$1\" = Settings ] && exit 0\nexec sleep 30\n";
    fs::permissions(script, fs::perms::owner_all);

    // The log once it has `lines` lines (the stand-in has had time to start).
    auto logAfter = [&](int lines) {
        std::string text;
        for (int i = 0; i < 300; ++i) {
            std::stringstream ss;
            ss << std::ifstream(dir / "log").rdbuf();
            text = ss.str();
            if (std::count(text.begin(), text.end(), '\n') >= lines) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
    };

    CatProcess cat(script.string());
    EXPECT_FALSE(cat.IsRunning());
    ASSERT_TRUE(cat.Start(false));
    EXPECT_TRUE(cat.IsRunning());
    EXPECT_EQ(logAfter(1), "args:\n");
    const pid_t first = cat.Pid();
    // Starting again ends the one before.
    ASSERT_TRUE(cat.Start(true));
    EXPECT_NE(cat.Pid(), first);
    EXPECT_NE(kill(first, 0), 0);
    // "kamrig Settings" ends by itself and is then forgotten.
    for (int i = 0; i < 300 && cat.IsRunning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(cat.IsRunning());
    EXPECT_EQ(cat.Pid(), 0);

    ASSERT_TRUE(cat.Start(false));
    EXPECT_EQ(logAfter(3), "args:\nargs:Settings\nargs:\n");
    cat.Terminate();
    EXPECT_FALSE(cat.IsRunning());
    cat.Terminate();  // nothing left to end

    CatProcess missing((dir / "no-such-program").string());
    EXPECT_FALSE(missing.Start(false) && missing.IsRunning());
}

}  // namespace
}  // namespace varkona
