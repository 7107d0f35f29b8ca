#include "core/storage/Database.h"
#include "support/TestFolder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Writes `rows` rows of about 200 bytes in one transaction.
void writeRows(Database& db, int first, int rows)
{
    Transaction transaction(db);
    auto insert = db.prepare(QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"));
    for (int k = first; k < first + rows; ++k) {
        insert->reset();
        insert->bind(1, k);
        insert->bind(2, QString(100, QChar(u'管')) + QString::number(k));
        insert->step();
    }
    transaction.commit();
}

int rowCount(Database& db)
{
    auto count = db.prepare(QStringLiteral("SELECT count(*) FROM t"));
    return count->step() ? count->column(0).toInt() : -1;
}

bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QThread::msleep(5);
    return done();
}

class WalCheckpoints : public ::testing::Test
{
protected:
    QString path() const { return folder.file(QStringLiteral("w.tvp")); }
    qint64 fileSize() const { return QFileInfo(path()).size(); }
    TestFolder folder;
};

// Small commits stay in the log as before; a large one is copied into the
// file by the background thread while the writer goes on, and the data is
// the same through the writer's connection and after reopening.
TEST_F(WalCheckpoints, LargeCommitsReachTheFileInTheBackground)
{
    {
        Database db(path());
        db.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)"));
        writeRows(db, 0, 10);
        EXPECT_EQ(db.backgroundCheckpoints(), 0);
        const qint64 before = fileSize();
        writeRows(db, 10, 30000); // about 9 MB of log
        ASSERT_TRUE(waitFor([&] { return db.backgroundCheckpoints() >= 1; }));
        EXPECT_GT(fileSize(), before + 5'000'000);
        writeRows(db, 30010, 100); // the writer goes on after the copy
        EXPECT_EQ(rowCount(db), 30110);
    }
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral("-wal")));
    Database reopened(path());
    EXPECT_EQ(rowCount(reopened), 30110);
}

// Closing right after a large commit waits for a copy under way: nothing is
// lost and the file is whole.
TEST_F(WalCheckpoints, ClosingDuringACopyLosesNothing)
{
    for (int round = 0; round < 3; ++round) {
        Database db(path());
        if (round == 0)
            db.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)"));
        writeRows(db, round * 20000, 20000);
    }
    Database reopened(path());
    EXPECT_EQ(rowCount(reopened), 60000);
    auto check = reopened.prepare(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check->step());
    EXPECT_EQ(check->column(0).toString(), QStringLiteral("ok"));
}

} // namespace
