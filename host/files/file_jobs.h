// Files written on a thread of their own, in the order asked, so that the
// thread that presents the frames never waits for an encoder or the disk.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace host {

class FileJobs {
public:
    explicit FileJobs(std::size_t most_waiting) : most_waiting_(most_waiting) {}
    ~FileJobs() { drain(); }
    FileJobs(const FileJobs&) = delete;
    FileJobs& operator=(const FileJobs&) = delete;

    // Queues `job`; false (and nothing queued) when `most_waiting` jobs wait.
    bool post(std::function<void()> job);
    // Runs what is queued to the end and stops the thread; later posts start
    // it again.
    void drain();

private:
    void run();

    std::size_t most_waiting_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace host
