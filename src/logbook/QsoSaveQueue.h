#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logbook/QsoRecord.h"

namespace varkona {

// Saves contacts to the log without ever making the caller wait for the log's
// lock (another program importing into or rewriting the log, the "Edit QSO"
// dialog of a second window). A save is written on the spot when nothing is
// queued and the lock is free; otherwise it is queued and a worker thread
// writes it, in order, as soon as the lock is free, however long that takes.
//
// Queued contacts are kept in a small file beside the log ("Varkona.pending",
// log lines) until they are written, so a kill, a crash or the end of the
// program while the log is still busy loses nothing: the next queue on the
// same log takes them up and writes them.
//
// The owner saves from its own thread and collects the outcomes there with
// TakeDone(); `wake` runs on the worker after each outcome (a window posts
// itself an event from it).
class QsoSaveQueue {
public:
    struct Done {
        QsoRecord record;  // as written (the call upper-cased)
        bool ok = false;
        std::string error;  // why it was not written
    };
    enum class Outcome { kSaved, kQueued, kFailed };

    // Takes up contacts an earlier run left in the pending file.
    QsoSaveQueue(std::filesystem::path log, std::function<void()> wake = {});
    // Stops without waiting for the lock; what is still queued stays in the
    // pending file for the next start.
    ~QsoSaveQueue();
    QsoSaveQueue(const QsoSaveQueue&) = delete;
    QsoSaveQueue& operator=(const QsoSaveQueue&) = delete;

    // The pending file kept beside the log at `log`.
    static std::filesystem::path PendingBesideLog(const std::filesystem::path& log);

    // kSaved: written now. kQueued: the log is busy (or earlier saves still
    // wait); the outcome comes through TakeDone. kFailed: the log cannot be
    // written, with the reason in *error. Never waits for the lock.
    Outcome Save(QsoRecord& record, std::string* error = nullptr);
    // Outcomes of queued saves since the last call, oldest first.
    std::vector<Done> TakeDone();
    // Saves queued and not yet written or failed.
    std::size_t Pending() const;
    // Waits up to `limit` until nothing is pending; true when nothing is.
    bool WaitIdle(std::chrono::milliseconds limit);
    // Keeps a contact that could not be written in the pending file, so the
    // next start tries it again (it is not queued now).
    void KeepForNextStart(const QsoRecord& record);
    const std::filesystem::path& PendingPath() const { return pendingPath_; }

private:
    struct Job {
        QsoRecord record;
        std::string line;  // the record as a log line, for the pending file
    };
    void Run();
    void WritePending(std::unique_lock<std::mutex>& lock);

    std::filesystem::path log_;
    std::filesystem::path pendingPath_;
    std::function<void()> wake_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;  // the front one is being written
    std::vector<std::string> kept_;
    std::vector<Done> done_;
    bool pendingDirty_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace varkona
