#include "host/files/file_worker.h"

namespace host {

void FileWorker::post(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) {
            stopping_ = false;
            thread_ = std::thread([this] { run(); });
        }
    }
    changed_.notify_one();
}

void FileWorker::drain() {
    std::thread finished;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        finished = std::move(thread_);
    }
    changed_.notify_one();
    if (finished.joinable()) finished.join();
}

void FileWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace host
