// A FIFO made by a test, watched so that a read of it fails the test at
// once instead of keeping it waiting for ever.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Stands by a FIFO as a writer would, so that a read of it never keeps a
// test waiting: whoever opens it to read is let through at once, to an empty
// file, and the watch tells that it happened. The FIFO is looked for under
// every name it may be moved to.
class FifoReadWatch
{
public:
    explicit FifoReadWatch(std::vector<std::string> names) : m_Names(std::move(names)), m_Thread([this] { Watch(); })
    {
    }
    ~FifoReadWatch()
    {
        m_bStop = true;
        m_Thread.join();
    }
    FifoReadWatch(const FifoReadWatch&) = delete;
    FifoReadWatch& operator=(const FifoReadWatch&) = delete;

    bool WasOpenedToRead() const { return m_bOpened; }

private:
    void Watch()
    {
        while (!m_bStop)
        {
            for (const std::string& name : m_Names)
            {
                struct stat info;
                if (lstat(name.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode))
                    continue;
                // With no reader waiting, a writer's open fails at once.
                const int writer = open(name.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer < 0)
                    continue;
                m_bOpened = true;
                close(writer);
            }
            usleep(2000);
        }
    }

    const std::vector<std::string> m_Names;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bOpened{false};
    // Last, so that it starts once the rest is made.
    std::thread m_Thread;
};
