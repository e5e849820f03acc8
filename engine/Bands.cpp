// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Work shared between threads.
#include "engine/Bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace bands {

namespace {

//! One part of one runParts call; left counts that call's parts not yet done.
struct Task
{
    const std::function<void(unsigned)>* work;
    unsigned k;
    std::atomic<unsigned>* left;
};

//! Worker threads kept for the life of the program. A thread started for each frame waits for the
//! scheduler on a busy machine (a new thread is placed behind the running ones, a few milliseconds),
//! where a sleeping worker woken for the frame runs at once. The caller of runParts runs its own
//! parts that no worker has taken yet, so a call completes even with no worker at all (none could be
//! started, a forked child, runParts called from a part).
class Pool
{
public:
    static Pool& instance()
    {
        static Pool pool;
        return pool;
    }

    ~Pool()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        // A forked child holds the workers' handles but not their threads.
        const bool ours = ::getpid() == m_pid;
        for (std::thread& t : m_workers)
            ours ? t.join() : t.detach();
    }

    void run(unsigned parts, const std::function<void(unsigned)>& work)
    {
        std::atomic<unsigned> left{parts - 1};
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            startWorkers(parts - 1);
            for (unsigned k = 1; k < parts; ++k)
                m_queue.push_back(Task{&work, k, &left});
        }
        m_wake.notify_all();
        work(0);
        // This call's parts still waiting: run here rather than wait for a worker.
        for (;;) {
            Task task{};
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                const auto it =
                    std::find_if(m_queue.begin(), m_queue.end(), [&](const Task& t) { return t.left == &left; });
                if (it == m_queue.end())
                    break;
                task = *it;
                m_queue.erase(it);
            }
            runTask(task);
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] { return left.load() == 0; });
    }

private:
    Pool() = default;

    //! Up to count workers in all, at most one per core beyond the caller's; called under m_mutex.
    void startWorkers(unsigned count)
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t wanted = std::min(count, std::max(1u, cores - 1) * 2);
        while (m_workers.size() < wanted) {
            try {
                m_workers.emplace_back([this] { loop(); });
            } catch (const std::system_error&) {
                return; // the caller runs what no worker takes
            }
        }
    }

    void loop()
    {
        for (;;) {
            Task task{};
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_quit || !m_queue.empty(); });
                if (m_queue.empty())
                    return; // quitting
                task = m_queue.front();
                m_queue.pop_front();
            }
            runTask(task);
        }
    }

    void runTask(const Task& task)
    {
        (*task.work)(task.k);
        if (task.left->fetch_sub(1) == 1) {
            // Under the lock, so that the caller cannot miss it between its test and its wait.
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake; //!< a task was queued, or the pool ends
    std::condition_variable m_done; //!< a call's last part is done
    std::deque<Task> m_queue;
    std::vector<std::thread> m_workers;
    bool m_quit = false;
    pid_t m_pid = ::getpid();
};

} // namespace

Part part(std::int64_t count, unsigned parts, unsigned k) noexcept
{
    const std::int64_t n = parts;
    const std::int64_t base = count / n;
    const std::int64_t longer = count % n;
    const std::int64_t i = k;
    const std::int64_t begin = i * base + (i < longer ? i : longer);
    return {begin, begin + base + (i < longer ? 1 : 0)};
}

void runParts(unsigned parts, const std::function<void(unsigned)>& work)
{
    if (parts == 0)
        return;
    if (parts == 1) {
        work(0);
        return;
    }
    Pool::instance().run(parts, work);
}

} // namespace bands
