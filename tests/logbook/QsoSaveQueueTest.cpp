#include "logbook/QsoSaveQueue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "LogTestUtil.h"
#include "logbook/LogDate.h"
#include "logbook/UnsavedQsoFile.h"

namespace varkona {
namespace {

using namespace std::chrono_literals;
using test::ReadFile;
using test::TempDir;

QsoRecord Contact(const std::string& call) {
    QsoRecord r(logdate::FromCivil(2024, 5, 1, 12, 0, 0));
    r.call = call;
    r.mode = "BPSK";
    r.frequency = 14070000;
    return r;
}

// Holds the log's lock as another program would: through its own open file.
class LockHolder {
public:
    explicit LockHolder(const std::filesystem::path& log)
        : fd_(::open(log.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    }
    ~LockHolder() { Release(); }
    void Release() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
};

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) {
        ++n;
    }
    return n;
}

// With the lock free a save is written on the spot; while another program
// holds it saves are queued at once (never waited for), keep their order
// behind each other, and all reach the log once the lock is free.
TEST(QsoSaveQueue, SavesNeverWaitAndKeepTheirOrder) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    int wakes = 0;
    std::mutex wakeMutex;
    QsoSaveQueue queue(log, [&] {
        std::lock_guard lock(wakeMutex);
        ++wakes;
    });
    std::string error;

    QsoRecord first = Contact("k1aaa");
    EXPECT_EQ(queue.Save(first, &error), QsoSaveQueue::Outcome::kSaved) << error;
    EXPECT_NE(ReadFile(log).find(";K1AAA;"), std::string::npos);

    LockHolder holder(log);
    QsoRecord second = Contact("k1bbb");
    QsoRecord third = Contact("k1ccc");
    EXPECT_EQ(queue.Save(second, &error), QsoSaveQueue::Outcome::kQueued);
    EXPECT_EQ(queue.Save(third, &error), QsoSaveQueue::Outcome::kQueued);
    EXPECT_EQ(queue.Pending(), 2u);
    EXPECT_FALSE(queue.WaitIdle(200ms));
    EXPECT_EQ(ReadFile(log).find("K1BBB"), std::string::npos);  // still held
    // Kept beside the log meanwhile, as log lines.
    const std::string kept = ReadFile(queue.PendingPath());
    EXPECT_LT(kept.find(";K1BBB;"), kept.find(";K1CCC;")) << kept;
    holder.Release();

    ASSERT_TRUE(queue.WaitIdle(10s));
    const auto done = queue.TakeDone();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[0].ok && done[1].ok) << done[0].error << done[1].error;
    EXPECT_EQ(done[0].record.call, "K1BBB");
    EXPECT_EQ(done[1].record.call, "K1CCC");
    // The owner is woken once per outcome (the wake may follow the queue's
    // idle state by a moment).
    const auto woken = [&] {
        std::lock_guard lock(wakeMutex);
        return wakes;
    };
    for (int i = 0; i < 500 && woken() < 2; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(woken(), 2);
    const std::string text = ReadFile(log);
    EXPECT_LT(text.find(";K1AAA;"), text.find(";K1BBB;"));
    EXPECT_LT(text.find(";K1BBB;"), text.find(";K1CCC;"));
    EXPECT_EQ(Count(text, "\r\n"), 3u);
    for (int i = 0; i < 100 && std::filesystem::exists(queue.PendingPath()); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(std::filesystem::exists(queue.PendingPath()));

    // A log that cannot be written fails on the spot, with the reason.
    QsoRecord fourth = Contact("k1ddd");
    QsoSaveQueue broken(dir.Path(), {});
    EXPECT_EQ(broken.Save(fourth, &error), QsoSaveQueue::Outcome::kFailed);
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
}

// The program ends while the log is still busy: nothing is lost. The queued
// contacts stay in the pending file, and the next run writes each of them
// exactly once, in order, when the lock is free.
TEST(QsoSaveQueue, ContactsStillWaitingAtTheEndAreWrittenByTheNextRun) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    LockHolder holder(log);
    {
        QsoSaveQueue queue(log);
        for (const char* call : {"g0aaa", "g0bbb"}) {
            QsoRecord r = Contact(call);
            EXPECT_EQ(queue.Save(r), QsoSaveQueue::Outcome::kQueued);
        }
        for (int i = 0; i < 200 && Count(ReadFile(queue.PendingPath()), "\n") < 2; ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }  // ends without waiting for the lock
    EXPECT_EQ(ReadFile(log), "");
    EXPECT_EQ(Count(ReadFile(QsoSaveQueue::PendingBesideLog(log)), "\n"), 2u);

    QsoSaveQueue next(log);
    EXPECT_EQ(next.Pending(), 2u);
    holder.Release();
    ASSERT_TRUE(next.WaitIdle(10s));
    const auto done = next.TakeDone();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[0].ok && done[1].ok);
    const std::string text = ReadFile(log);
    EXPECT_EQ(Count(text, ";G0AAA;"), 1u) << text;
    EXPECT_EQ(Count(text, ";G0BBB;"), 1u) << text;
    EXPECT_LT(text.find(";G0AAA;"), text.find(";G0BBB;"));
    EXPECT_NE(text.find(";14070000;;BPSK;"), std::string::npos) << text;
}

// A queued save that finds the log replaced by something that is no log
// fails with the reason; a contact kept for the next start stays in the
// pending file.
TEST(QsoSaveQueue, AQueuedSaveThatFailsSaysWhy) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    QsoSaveQueue queue(log);
    {
        LockHolder holder(log);
        QsoRecord r = Contact("w1aw");
        EXPECT_EQ(queue.Save(r), QsoSaveQueue::Outcome::kQueued);
        std::filesystem::remove(log);
        ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
    }
    ASSERT_TRUE(queue.WaitIdle(10s));
    const auto done = queue.TakeDone();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].ok);
    EXPECT_NE(done[0].error.find("not a regular file"), std::string::npos) << done[0].error;

    queue.KeepForNextStart(done[0].record);
    for (int i = 0; i < 200 && ReadFile(queue.PendingPath()).empty(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(ReadFile(queue.PendingPath()).find(";W1AW;"), std::string::npos);
}

// The side files beside the log are only read when they are small regular
// files: a FIFO (never waited on), a folder or /dev/zero in place of the
// pending or the unsaved-contact file starts with nothing to take up.
TEST(QsoSaveQueue, SideFilesThatAreNoPlainFilesAreNotWaitedFor) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    const auto pending = QsoSaveQueue::PendingBesideLog(log);
    const auto unsaved = UnsavedQsoFile::BesideLog(log);
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    } cases[] = {
        {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
        {"link to /dev/zero",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(pending);
        c.make(unsaved);
        {
            QsoSaveQueue queue(log);
            EXPECT_EQ(queue.Pending(), 0u);
        }
        EXPECT_FALSE(UnsavedQsoFile(unsaved).Read().has_value());
        std::filesystem::remove_all(pending);
        std::filesystem::remove_all(unsaved);
    }
}

}  // namespace
}  // namespace varkona
