#pragma once

#include <QList>
#include <QString>
#include <QStringList>

enum class ColumnType
{
    Text, // text(N)
    Memo, // unbounded text
    Double,
    SmallInt, // signed 16-bit
    Integer,  // signed 32-bit
    Word,     // unsigned 16-bit
    Boolean,
    AutoIncrement, // engine-assigned key, the SQLite rowid
    Computed,      // filled per row by the table's hook, never stored
};

struct ColumnDef
{
    QString name;
    ColumnType type = ColumnType::Text;
    int width = 0; // characters or bytes for Text
    QString label;

    bool isStored() const { return type != ColumnType::Computed; }
    QString sqlDeclaration() const;
    static ColumnDef fromSqlDeclaration(const QString& name, const QString& declaredType, bool key);
};

struct TableDef
{
    QString name;
    QList<ColumnDef> columns;

    QString createStatement() const;
};

// The tables of a project file, their columns in order, types and labels.
namespace Schema {

// Tables whose text widths count GBK bytes rather than characters.
bool countsBytes(const QString& table);

// Layout of a known table (case-insensitive name), or nullptr.
const TableDef* find(const QString& table);

// Every table of a project, in creation order.
const QList<TableDef>& projectTables();

// The tables of the category library.
QStringList libraryTables();

// The distribution list is dropped and created again by this statement.
QString createDistributionListStatement();

} // namespace Schema
