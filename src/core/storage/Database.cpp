#include "core/storage/Database.h"

#include "core/Failure.h"
#include "core/storage/WalCheckpointer.h"

#include <sqlite3.h>

QString storageFailureText(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间不足，无法写入文件！");
    case SQLITE_IOERR:
        return QStringLiteral("读写文件出错！");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("工程量表文件已损坏!");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("文件只读或没有写入权限！");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开文件！");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("文件正被其他程序使用！");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足！");
    default:
        // The user reads Chinese; the engine's English text would tell them nothing.
        return QStringLiteral("工程量表数据读写失败（错误代码 %1）！").arg(code);
    }
}

namespace {

const QString kLargeCache = QStringLiteral("PRAGMA cache_size=-65536");
const QString kMapped = QStringLiteral("PRAGMA mmap_size=1073741824");

// SQLite reports an AUTOINCREMENT key at its largest value as a full disk: a
// statement that names a table whose counter is at the end has run out of keys.
bool keysExhausted(sqlite3* db, const char* sql)
{
    if (!sql)
        return false;
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_sequence WHERE seq >= 9223372036854775807",
                           -1, &query, nullptr) != SQLITE_OK)
        return false; // no AUTOINCREMENT table
    const QString statement = QString::fromUtf8(sql);
    bool exhausted = false;
    while (!exhausted && sqlite3_step(query) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        exhausted = name && statement.contains(QString::fromUtf8(name), Qt::CaseInsensitive);
    }
    sqlite3_finalize(query);
    return exhausted;
}

// The text of a failed statement, told apart from a full disk where SQLite is not.
QString statementFailureText(sqlite3* db, int code, const char* sql)
{
    if ((code & 0xff) == SQLITE_FULL && keysExhausted(db, sql))
        return QStringLiteral("记录编号已用尽，无法再增加记录");
    return storageFailureText(code);
}

} // namespace

void throwSqliteError(sqlite3* db, const QString&)
{
    throw Failure(storageFailureText(db ? sqlite3_extended_errcode(db) : SQLITE_ERROR));
}

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        throwSqliteError(db, QString());
    m_texts.resize(sqlite3_bind_parameter_count(m_stmt));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::QString: {
        // UTF-8, the database's encoding, kept alive until the next bind of
        // this parameter: SQLite neither converts nor copies it.
        QByteArray& text = m_texts[index - 1];
        text = static_cast<const QString*>(value.constData())->toUtf8();
        rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_STATIC);
        break;
    }
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
        break;
    default: {
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_stmt, index);
            break;
        }
        // SQLite converts to the database's UTF-8 as it copies.
        QByteArray& text = m_texts[index - 1];
        text = value.toString().toUtf8();
        rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_STATIC);
    }
    }
    if (rc != SQLITE_OK)
        throwSqliteError(m_db, QString());
}

void Statement::bindNull(int index)
{
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        throwSqliteError(m_db, QString());
}

void Statement::bindInteger(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        throwSqliteError(m_db, QString());
}

void Statement::bindDouble(int index, double value)
{
    if (sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK)
        throwSqliteError(m_db, QString());
}

void Statement::bindUtf8(int index, const QByteArray& text)
{
    if (sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_STATIC) !=
        SQLITE_OK)
        throwSqliteError(m_db, QString());
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    throw Failure(statementFailureText(m_db, rc, sqlite3_sql(m_stmt)));
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QVariant Statement::column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, index));
    case SQLITE_NULL:
        return QVariant();
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, index)));
    }
    }
}

Database::Database(const QString& path) : m_path(path)
{
    const QByteArray name = path.toUtf8();
    if (sqlite3_open_v2(name.constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const int code = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM;
        sqlite3_close(m_db);
        throw Failure(storageFailureText(code));
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A file is data, never code: no triggers or views run, nothing the file
    // declares may call functions with side effects, and the schema itself
    // cannot be written through SQL.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // Every post is committed to the working copy, so a crash loses nothing
    // that was posted; WAL keeps those commits cheap.
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Bulk passes write 100,000 rows in one transaction: keep their pages in
    // memory. Reads map the file instead of copying its pages into the cache.
    exec(kLargeCache);
    exec(kMapped);
    // Commits that leave a large log hand the copy back into the file to a
    // thread of its own instead of making the command wait for it.
    sqlite3_wal_hook(m_db, &Database::walCommitted, this);
}

WholeTableRead::WholeTableRead(Database& db) : m_db(db)
{
    m_db.exec(QStringLiteral("PRAGMA mmap_size=0"));
    m_db.exec(QStringLiteral("PRAGMA cache_size=-2048"));
}

WholeTableRead::~WholeTableRead()
{
    try {
        m_db.exec(kLargeCache);
        m_db.exec(kMapped);
    } catch (const Failure&) {
        // Both only tune speed: a connection that refuses keeps working.
    }
}

Database::~Database()
{
    m_checkpointer.reset();
    // Fold the WAL back into the file so that the working copy is one file.
    sqlite3_close_v2(m_db);
}

int Database::walCommitted(void* self, sqlite3* db, const char* name, int pages)
{
    constexpr int kCheckpointPages = 1000; // SQLite's own threshold, about 4 MB
    if (pages < kCheckpointPages)
        return SQLITE_OK;
    auto* database = static_cast<Database*>(self);
    if (!database->m_checkpointer)
        database->m_checkpointer =
            std::make_unique<WalCheckpointer>(QByteArray(sqlite3_db_filename(db, name)));
    database->m_checkpointer->request();
    return SQLITE_OK;
}

int Database::backgroundCheckpoints() const
{
    return m_finishedCheckpoints + (m_checkpointer ? m_checkpointer->completed() : 0);
}

void Database::finishBackgroundCheckpoint()
{
    if (!m_checkpointer)
        return;
    m_finishedCheckpoints += m_checkpointer->completed(); // the one under way aside
    m_checkpointer.reset(); // waits for it; the next large commit starts another
}

void Database::exec(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(m_db, text.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw Failure(statementFailureText(m_db, sqlite3_extended_errcode(m_db), text.constData()));
}

std::unique_ptr<Statement> Database::prepare(const QString& sql)
{
    return std::make_unique<Statement>(m_db, sql);
}

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

bool Database::tableExists(const QString& name)
{
    Statement query(m_db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND "
                                         "lower(name)=lower(?)"));
    query.bind(1, name);
    return query.step();
}

void Database::begin()
{
    if (m_depth++ == 0) {
        m_rollbackOnly = false;
        exec(QStringLiteral("BEGIN"));
    }
}

void Database::commit()
{
    if (m_depth == 0)
        return;
    if (--m_depth == 0)
        exec(m_rollbackOnly ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    if (m_depth == 0)
        return;
    m_rollbackOnly = true;
    if (--m_depth == 0)
        exec(QStringLiteral("ROLLBACK"));
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    m_done = true;
    m_db.commit();
}

QString quotedName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}
