/*
 * Runs passive checkpoints on a thread with its own connection. request sets a flag under the
 * mutex and wakes the thread; run clears the flag, checkpoints without holding the lock, then
 * counts the run in m_completed. Several requests made before the thread wakes lead to a single
 * checkpoint. The destructor sets m_stopping and joins the thread.
 */
#include "core/storage/WalCheckpointer.h"

#include <sqlite3.h>

WalCheckpointer::WalCheckpointer(const QByteArray& path) : m_path(path), m_thread([this] { run(); })
{
}

WalCheckpointer::~WalCheckpointer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void WalCheckpointer::request()
{
    {
        std::lock_guard lock(m_mutex);
        m_requested = true;
    }
    m_wake.notify_one();
}

int WalCheckpointer::completed() const
{
    std::lock_guard lock(m_mutex);
    return m_completed;
}

void WalCheckpointer::run()
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(m_path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // If the open fails, the loop still runs without a connection, so each request still
        // raises the completed count.
        sqlite3_close(db); // the writer's own connection still checkpoints when it closes
        db = nullptr;
    }
    if (db) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        // The log is synced before the copy and the file after it.
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_requested || m_stopping; });
        // Stopping is checked before the request flag, so a request still pending at destruction
        // is dropped.
        if (m_stopping)
            break;
        m_requested = false;
        // With the lock released, request can set the flag again during a checkpoint; that request
        // gets the next turn of the loop.
        lock.unlock();
        if (db)
            sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
        ++m_completed;
    }
    lock.unlock();
    sqlite3_close(db);
}
