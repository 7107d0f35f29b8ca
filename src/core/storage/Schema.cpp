/*
 * Declares the fixed tables of a project database as column definitions and turns them into SQLite
 * declarations, or back from them. buildTables assembles every table once, projectTables keeps
 * that list in a function-local static, and find and createDistributionListStatement read from it,
 * so the pointers find returns stay valid for the rest of the program. ColumnDef::sqlDeclaration
 * maps each column type to a declared SQL type, and fromSqlDeclaration maps a declared type back
 * to a column type. createStatement joins the declarations of the stored columns into a CREATE
 * TABLE statement.
 */
#include "core/storage/Schema.h"

#include <QRegularExpression>

namespace {

using T = ColumnType;

// Names and labels are decoded as UTF-8 because the labels are Chinese literals. The braces follow
// ColumnDef's member order (name, type, width, label), and width stays 0 for types other than
// text.
ColumnDef col(const char* name, T type, const char* label, int width = 0)
{
    return {QString::fromUtf8(name), type, width, QString::fromUtf8(label)};
}

ColumnDef text(const char* name, int width, const char* label)
{
    return col(name, T::Text, label, width);
}

// The progress table is the summary of progress mode, where `Sl` is the current quantity.
QList<ColumnDef> summaryColumns(bool progress)
{
    // The two summary tables share these columns. Only the label of `Sl` differs, chosen by
    // `progress`.
    return {col("xh", T::Computed, "序号"),
            text("Xmbm", 20, "项目编码"),
            text("Deh", 140, "定额号"),
            text("Zmm", 120, "名称"),
            text("Gg", 80, "规格"),
            col("Sl", T::Double, progress ? "当前量" : "数量"),
            text("Dw", 16, "计量单位"),
            col("Ext", T::Double, "扩展值"),
            col("px", T::SmallInt, "排序"),
            col("Pxgg", T::Double, "排序"),
            col("Zsl", T::Double, "总数量"),
            col("Wcsl", T::Double, "已完量"),
            col("bfs", T::Computed, "百分数(％)")};
}

QList<TableDef> buildTables()
{
    QList<TableDef> tables;
    tables.append({QStringLiteral("tpgcl"),
                   {col("xh", T::Computed, "序号"),
                    text("Isjs", 22, "代号"),
                    text("Deh", 110, "定额号"),
                    text("Mc", 50, "名称"),
                    text("Gg", 40, "规格"),
                    text("Slmx", 80, "数量表达式"),
                    col("Cs", T::Double, "倍数"),
                    col("sl", T::Computed, "数量"),
                    col("Dwbs", T::Double, "单位倍数"),
                    text("Dw", 10, "单位"),
                    text("Wz", 40, "所在位置"),
                    text("Xt", 40, "所在系统"),
                    text("Bz", 40, "备注"),
                    text("Jslb", 24, "结果1/结果2/结果3"),
                    col("Jssl1", T::Double, "风管厚度"),
                    col("Jssl2", T::Double, "风管面积"),
                    col("Jssl3", T::Double, "计算结果3"),
                    col("Ext", T::Double, "扩展值"),
                    col("color", T::Word, "颜色"),
                    col("Master", T::AutoIncrement, "")}});
    // The same column list, built twice, gives the plain summary and the progress summary.
    tables.append({QStringLiteral("gclhz"), summaryColumns(false)});
    tables.append({QStringLiteral("gclhzbfs"), summaryColumns(true)});
    tables.append({QStringLiteral("gclylb"),
                   {col("xh", T::Integer, "序号"), text("Xmbm", 20, "项目编码"),
                    text("deh", 140, "定额号"), text("zmm", 120, "名称"), text("gg", 80, "规格"),
                    col("sl", T::Double, "总数量"), text("dw", 16, "计量单位"),
                    col("ext", T::Double, "扩展值"), col("px", T::Integer, "排序"),
                    col("pxgg", T::Double, "排序"), col("iID", T::AutoIncrement, "")}});
    tables.append({QStringLiteral("tpgclls"),
                   {text("Gg", 100, "规格"), col("Sl", T::Double, "数量"), text("Dw", 16, "单位"),
                    col("Px", T::SmallInt, "")}});
    tables.append(
        {QStringLiteral("tplb"),
         {text("Dh", 20, "编码代号"), text("Mc", 100, "名称"), text("Gdlb", 20, "材料类别"),
          col("Gdlbxh", T::SmallInt, "类别序号"), text("Zy", 16, "专业"), text("jsgs", 16, ""),
          text("Dependgs", 16, ""), text("Dependtip", 20, "参照说明"), text("Hzgggs", 16, ""),
          text("Hzslgs", 16, ""), text("Extgs", 40, "扩展公式")}});
    tables.append(
        {QStringLiteral("tphd"),
         {text("Dh", 20, "编码代号"), col("Ggs", T::Double, "规格"), text("Ggt", 40, "规格"),
          col("Fwx", T::Double, "范围小"), col("Fwd", T::Double, "范围大"),
          text("Deh", 100, "定额号"), col("Wj", T::Double, "外径"), col("Bh", T::Double, "壁厚"),
          col("Bwhd", T::SmallInt, "保温厚(mm)"), col("Md", T::Double, "密度(g/cm3)"),
          col("Zjsl", T::Double, "支架数(/m)"), col("Zjzl", T::Double, "支架重(Kg/个)"),
          text("Extgs", 40, "扩展公式")}});
    tables.append({QStringLiteral("prjparam"),
                   {text("name", 25, ""), text("data", 100, ""), col("intro", T::Memo, "")}});
    tables.append({QStringLiteral("userset"), {text("name", 25, ""), col("data", T::Boolean, "")}});
    return tables;
}

} // namespace

// Text columns carry their width, so "Deh" of width 110 becomes "Deh TEXT(110)"; the other types
// append a fixed type name. Computed columns have no SQL type and yield an empty string.
QString ColumnDef::sqlDeclaration() const
{
    switch (type) {
    case T::Text:
        return QStringLiteral("%1 TEXT(%2)").arg(name).arg(width);
    case T::Memo:
        return name + QStringLiteral(" TEXT");
    case T::Double:
        return name + QStringLiteral(" DOUBLE");
    case T::SmallInt:
        return name + QStringLiteral(" SMALLINT");
    case T::Integer:
        return name + QStringLiteral(" INTEGER");
    case T::Word:
        return name + QStringLiteral(" WORD");
    case T::Boolean:
        return name + QStringLiteral(" BOOLEAN");
    case T::AutoIncrement:
        return name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    case T::Computed:
        break;
    }
    return QString();
}

// Declared types are trimmed and upper-cased first, so "text (40) " matches the width pattern and
// becomes Text of width 40. The width pattern is tried before the plain TEXT prefix so that widths
// survive. A bare TEXT or anything containing CHAR becomes Memo. INTEGER becomes AutoIncrement
// only on the key column, and Integer otherwise. Any other type, such as REAL or an empty
// declaration, stays Double. In every case the label is the column's name.
ColumnDef ColumnDef::fromSqlDeclaration(const QString& name, const QString& declaredType, bool key)
{
    // Compiled once, on first call, and shared by later calls.
    static const QRegularExpression textWidth(QStringLiteral("^TEXT\\s*\\((\\d+)\\)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    ColumnDef def{name, T::Double, 0, name};
    const QString declared = declaredType.trimmed().toUpper();
    if (key && declared == QLatin1String("INTEGER"))
        def.type = T::AutoIncrement;
    else if (const auto match = textWidth.match(declared); match.hasMatch())
        def = {name, T::Text, match.captured(1).toInt(), name};
    else if (declared.startsWith(QLatin1String("TEXT")) || declared.contains(QLatin1String("CHAR")))
        def.type = T::Memo;
    else if (declared == QLatin1String("SMALLINT"))
        def.type = T::SmallInt;
    else if (declared == QLatin1String("INTEGER"))
        def.type = T::Integer;
    else if (declared == QLatin1String("WORD"))
        def.type = T::Word;
    else if (declared == QLatin1String("BOOLEAN"))
        def.type = T::Boolean;
    return def;
}

QString TableDef::createStatement() const
{
    QStringList parts;
    // Columns that fail isStored() add no part, so no empty declaration reaches the statement. For
    // example, tpgclls gives "CREATE TABLE tpgclls (Gg TEXT(100), Sl DOUBLE, Dw TEXT(16), Px
    // SMALLINT)".
    for (const ColumnDef& column : columns) {
        if (column.isStored())
            parts.append(column.sqlDeclaration());
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(name, parts.join(QStringLiteral(", ")));
}

namespace Schema {

// Membership among four of the project tables, ignoring case, so "TPGCL" also counts.
bool countsBytes(const QString& table)
{
    static const QStringList names = {QStringLiteral("tpgcl"), QStringLiteral("gclhz"),
                                      QStringLiteral("gclhzbfs"), QStringLiteral("tpgclls")};
    return names.contains(table, Qt::CaseInsensitive);
}

const QList<TableDef>& projectTables()
{
    // Built on first use and never changed afterwards; every caller shares this one list.
    static const QList<TableDef> tables = buildTables();
    return tables;
}

// Linear search by name, ignoring case. Returns nullptr for a name that is not a project table.
const TableDef* find(const QString& table)
{
    for (const TableDef& def : projectTables()) {
        if (def.name.compare(table, Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

QStringList libraryTables()
{
    return {QStringLiteral("tplb"), QStringLiteral("tphd")};
}

QString createDistributionListStatement()
{
    // gclylb is one of the tables buildTables declares, so find returns non-null here.
    return find(QStringLiteral("gclylb"))->createStatement();
}

} // namespace Schema
