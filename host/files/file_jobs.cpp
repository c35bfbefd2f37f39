/*
 * Runs queued jobs in order on a background thread, which post() starts when there is none and
 * drain() ends once the queue is empty. The mutex guards the queue, the flag and the thread
 * handle.
 */
#include "host/files/file_jobs.h"

namespace host {

bool FileJobs::post(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        if (jobs_.size() >= most_waiting_) return false;
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) {
            stopping_ = false;
            thread_ = std::thread([this] { run(); });
        }
    }
    changed_.notify_one();
    return true;
}

void FileJobs::drain() {
    std::thread finished;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // Taken out under the lock but joined without it, since run() needs the mutex to finish.
        finished = std::move(thread_);
    }
    changed_.notify_one();
    if (finished.joinable()) finished.join();
}

void FileJobs::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Woken with nothing queued means stopping_ is set, so waiting jobs run before the thread
        // ends.
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace host
