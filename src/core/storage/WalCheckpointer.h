#pragma once

#include <QByteArray>
#include <condition_variable>
#include <mutex>
#include <thread>

// Copies the pages that commits left in a database's write-ahead log back
// into the file, on a thread and a connection of its own: a command that
// wrote 100,000 rows returns without waiting for the copy and its fsync.
// The copy is SQLite's passive checkpoint, which never blocks the writer and
// skips what a reader still needs; what it leaves, the next request or the
// closing of the last connection copies.
class WalCheckpointer
{
public:
    explicit WalCheckpointer(const QByteArray& path);
    ~WalCheckpointer(); // waits for a checkpoint under way
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    void request();
    int completed() const; // checkpoints run so far

private:
    void run();

    const QByteArray m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_stopping = false;
    int m_completed = 0;
    std::thread m_thread; // last: starts once everything above is ready
};
