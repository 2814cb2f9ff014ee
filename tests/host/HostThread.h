#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace hostcalls
{
// A thread of the host's that runs one call at a time for the caller and returns when it is done:
// the audio thread, or a thread that is not the host's main one. Kept for the whole process, so
// that no sequence pays for starting threads.
class HostThread
{
public:
    HostThread() : thread ([this] { loop(); }) {}

    ~HostThread()
    {
        {
            const std::scoped_lock lock (mutex);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    void run (std::function<void()> call)
    {
        std::unique_lock lock (mutex);
        job = std::move (call);
        queued = true;
        wake.notify_all();
        wake.wait (lock, [this] { return ! queued; });
    }

private:
    void loop()
    {
        std::unique_lock lock (mutex);
        for (;;)
        {
            wake.wait (lock, [this] { return quit || queued; });
            if (quit)
                return;
            lock.unlock();
            job();
            lock.lock();
            queued = false;
            wake.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> job;
    bool queued = false, quit = false;
    std::thread thread;
};
}
