// The one thread that writes the capture's files: screenshots and every
// recording's images are its jobs, run one at a time in the order posted,
// so that the thread that presents the frames never waits for an encoder
// or the disk. Whoever posts bounds what it leaves waiting.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace host {

class FileWorker {
public:
    FileWorker() = default;
    ~FileWorker() { drain(); }
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;

    // Queues `job`; the thread starts with the first.
    void post(std::function<void()> job);
    // Runs what is queued to the end and stops the thread; later posts start
    // it again.
    void drain();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace host
