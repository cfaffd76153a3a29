/*
 * Saves contacts without making the caller wait for a busy log. Save tries a direct append first
 * and queues the contact when the log is locked or others already wait; a worker thread then
 * retries the front job until the log is free. Queued lines are mirrored in a pending file beside
 * the log, which the next start reads back. The queue, the kept lines, the results and the flags
 * are shared under one mutex, which is released during file work.
 */
#include "logbook/QsoSaveQueue.h"

#include <sstream>

#include "logbook/LogFile.h"
#include "logbook/UnsavedQsoFile.h"

namespace varkona {

namespace {

// How often a busy log is tried again.
constexpr std::chrono::milliseconds kRetry{50};
// The pending file holds a few lines; anything larger is no file of ours.
constexpr std::size_t kMaxPendingBytes = 4 * 1024 * 1024;

}  // namespace

std::filesystem::path QsoSaveQueue::PendingBesideLog(const std::filesystem::path& log) {
    std::filesystem::path p = log;
    p.replace_extension(".pending");
    return p;
}

// Leftover contacts are loaded before the thread starts, so jobs_ needs no lock here. Lines that
// do not parse are skipped.
QsoSaveQueue::QsoSaveQueue(std::filesystem::path log, std::function<void()> wake)
    : log_(std::move(log)), pendingPath_(PendingBesideLog(log_)), wake_(std::move(wake)) {
    if (const auto text = ReadSmallRegularFile(pendingPath_, kMaxPendingBytes)) {
        std::istringstream lines(*text);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            QsoRecord record(0.0);
            if (LogFile::Parse(line, ParseKind::Full, record)) {
                jobs_.push_back({record, LogFile::Format(record)});
            }
        }
    }
    worker_ = std::thread([this] { Run(); });
}

QsoSaveQueue::~QsoSaveQueue() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

// A job stays in jobs_ while the worker writes it, so a contact saved meanwhile queues behind it
// and the order holds.
QsoSaveQueue::Outcome QsoSaveQueue::Save(QsoRecord& record, std::string* error) {
    bool idle = false;
    {
        std::lock_guard lock(mutex_);
        idle = jobs_.empty();
    }
    if (idle) {
        // Nothing waits before it, so writing it now keeps the order.
        switch (LogFile(log_).AppendIfFree(record, error)) {
            case LogFile::AppendResult::kWritten:
                return Outcome::kSaved;
            case LogFile::AppendResult::kFailed:
                return Outcome::kFailed;
            case LogFile::AppendResult::kBusy:
                break;
        }
    }
    std::string line = LogFile::Format(record);
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({record, std::move(line)});
        pendingDirty_ = true;
    }
    changed_.notify_all();
    return Outcome::kQueued;
}

std::vector<QsoSaveQueue::Done> QsoSaveQueue::TakeDone() {
    std::lock_guard lock(mutex_);
    std::vector<Done> out;
    out.swap(done_);
    return out;
}

std::size_t QsoSaveQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

bool QsoSaveQueue::WaitIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return jobs_.empty(); });
}

// Kept lines go only to the pending file, not to this run's queue. Format changes its record,
// hence the copy.
void QsoSaveQueue::KeepForNextStart(const QsoRecord& record) {
    QsoRecord copy = record;
    std::string line = LogFile::Format(copy);
    {
        std::lock_guard lock(mutex_);
        kept_.push_back(std::move(line));
        pendingDirty_ = true;
    }
    changed_.notify_all();
}

void QsoSaveQueue::WritePending(std::unique_lock<std::mutex>& lock) {
    std::string text;
    for (const Job& job : jobs_) {
        text += job.line;
    }
    for (const std::string& line : kept_) {
        text += line;
    }
    // Cleared before unlocking, so a change made during the write sets it again and causes another
    // pass.
    pendingDirty_ = false;
    lock.unlock();
    if (text.empty()) {
        std::error_code ec;
        std::filesystem::remove(pendingPath_, ec);
    } else {
        // Should this fail, the contacts are still queued in memory; only a
        // crash before they are written would lose them.
        ReplaceFileWhole(pendingPath_, text);
    }
    lock.lock();
}

void QsoSaveQueue::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Checked before stop_, so the last changes reach the pending file before the thread ends.
        if (pendingDirty_) {
            WritePending(lock);
            continue;
        }
        if (stop_) {
            return;  // what is still queued stays in the pending file
        }
        if (jobs_.empty()) {
            changed_.wait(lock, [this] { return stop_ || pendingDirty_ || !jobs_.empty(); });
            continue;
        }
        QsoRecord record = jobs_.front().record;
        lock.unlock();
        std::string error;
        const LogFile::AppendResult result = LogFile(log_).AppendIfFree(record, &error);
        lock.lock();
        if (result == LogFile::AppendResult::kBusy) {
            // New jobs set pendingDirty_, so they end this wait early and are on disk before the
            // next try.
            changed_.wait_for(lock, kRetry, [this] { return stop_ || pendingDirty_; });
            continue;
        }
        // A failed write leaves the queue as well; its record and error go to the caller through
        // TakeDone.
        jobs_.pop_front();
        pendingDirty_ = true;
        done_.push_back({std::move(record), result == LogFile::AppendResult::kWritten, error});
        changed_.notify_all();
        if (wake_) {
            // Called unlocked, so the callback may use TakeDone or Pending without a deadlock.
            lock.unlock();
            wake_();
            lock.lock();
        }
    }
}

}  // namespace varkona
