#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class WalCheckpointer;

// One prepared SQLite statement; bind 1-based, read 0-based.
class Statement
{
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QVariant& value);
    void bindNull(int index);
    void bindInteger(int index, qint64 value);
    void bindDouble(int index, double value);
    // Binds UTF-8 that the caller keeps alive until the statement is reset.
    void bindUtf8(int index, const QByteArray& text);
    bool step(); // true while a row is available
    void reset();
    int columnCount() const;
    QVariant column(int index) const;
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    std::vector<QByteArray> m_texts; // bound texts, one per parameter
};

// A connection to one database file. Errors become Failure with SQLite's text.
class Database
{
public:
    explicit Database(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const QString& sql);
    std::unique_ptr<Statement> prepare(const QString& sql);
    qint64 lastInsertRowId() const;
    bool tableExists(const QString& name);
    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Nested transactions: only the outermost begin/commit reach SQLite.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // Checkpoints the background checkpointer has run (tests watch it).
    int backgroundCheckpoints() const;
    // Waits for the checkpoint of the log's own thread, if one is under way
    // (a checkpoint of one's own would be refused meanwhile).
    void finishBackgroundCheckpoint();

private:
    static int walCommitted(void* self, sqlite3* db, const char* name, int pages);

    sqlite3* m_db = nullptr;
    QString m_path;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    std::unique_ptr<WalCheckpointer> m_checkpointer; // made by the first large commit
    int m_finishedCheckpoints = 0;                   // by checkpointers since finished
};

// Begins a transaction and rolls it back unless committed.
class Transaction
{
public:
    explicit Transaction(Database& db) : m_db(db) { m_db.begin(); }
    ~Transaction();
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

// A read of every row of a table into memory: the file's pages pass through a
// small cache instead of the mapping or the large cache, which would keep a
// second copy of the table resident beside the rows read.
class WholeTableRead
{
public:
    explicit WholeTableRead(Database& db);
    ~WholeTableRead();

private:
    Database& m_db;
};

// A table or column name as SQL spells it: quoted, inner quotes doubled.
QString quotedName(const QString& name);

[[noreturn]] void throwSqliteError(sqlite3* db, const QString& context);
// The user's (Chinese) text for an SQLite result code.
QString storageFailureText(int code);
