#pragma once

#include "core/storage/Table.h"

#include <QString>
#include <memory>

class Database;
class Prompter;

// The user's category template library: `tplb` and `tphd` in a database of
// their own. The program's folder is not the user's to write, so each user
// keeps a copy in his data folder, made from the one shipped beside the
// executable the first time it is needed. Every post is one committed SQLite
// transaction, so a change reaches the file whole or not at all.
class CategoryLibrary
{
public:
    // `shippedPath`: the library beside the executable, only ever read.
    // `userPath`: the user's copy, made on first use.
    CategoryLibrary(QString shippedPath, QString userPath);
    ~CategoryLibrary();

    // $XDG_DATA_HOME/veltrano/lbhd.tvb (default ~/.local/share/veltrano/lbhd.tvb).
    static QString defaultUserPath();
    static QString fileName() { return QStringLiteral("lbhd.tvb"); }
    static QString title() { return QStringLiteral("类别代号模板库"); }
    static QString rebuildQuestion()
    {
        return QStringLiteral("类别代号模板库文件已损坏，是否用程序自带的模板库重建？"
                              "（原文件将改名保留）");
    }
    // The error when the damaged library stays as it is.
    QString damagedText() const;

    // Opens both tables once (later calls do nothing), making the user's copy
    // first when it is missing. A damaged, empty or unreadable copy is never
    // written to: `prompter` is asked whether to rebuild it from the shipped
    // library, the damaged file kept beside it under another name. Throws
    // Failure with the library's own message when it stays unusable.
    void open(Prompter& prompter);
    bool isOpen() const { return m_db != nullptr; }
    void close();

    const QString& userPath() const { return m_userPath; }
    const QString& shippedPath() const { return m_shippedPath; }
    Database& database() { return *m_db; }
    Table& categories() { return m_categories; } // tplb, ordered by "dh"
    Table& matchItems() { return m_matchItems; } // tphd, ordered by "dh;ggs;ggt;fwx;fwd"

    // The name a damaged copy is kept under: lbhd.tvb.damaged-<time>.
    QString damagedCopyPath() const;

private:
    void requireDataFolder() const;
    void createUserCopy();
    void openTables();
    void rebuild();

    QString m_shippedPath;
    QString m_userPath;
    std::unique_ptr<Database> m_db;
    Table m_categories, m_matchItems;
};
