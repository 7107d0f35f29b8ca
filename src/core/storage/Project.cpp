/*
 * Opens a project's working copy, binds one Table object to each project table, and keeps
 * parameters and options in memory maps from opening until savePendingEdits writes them back.
 * Opening reads parameters first, then options, because the option isbfs chooses which summary
 * table is opened and stored parameters supply each table's sort order. The detail table opens
 * without its rows: detail() reads them on first use, after a quick_check when
 * checkDetailOnFirstRead asked for one. Hooks attached at open fill new detail rows and compute
 * row numbers, quantities and progress percentages.
 */
#include "core/storage/Project.h"

#include "core/Failure.h"
#include "core/storage/Columns.h"
#include "core/storage/Options.h"
#include "core/storage/Rounding.h"
#include "core/storage/Schema.h"

#include <cmath>

#include <QDate>
#include <QLocale>

namespace {

// The default order of the summary and distribution tables, which param returns while hzbindex or
// ylbindex has no stored row.
const QString kSummaryOrder = QStringLiteral("px;zmm;pxgg;gg");

double plainNumber(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw Failure(QStringLiteral("表达式错误. “") + text + QStringLiteral("”"));
    return value;
}

} // namespace

// A constructor that throws never runs the destructor, so tables already opened are closed here
// before the Failure is rethrown.
Project::Project(const QString& path, QObject* parent)
    : QObject(parent), m_db(std::make_unique<Database>(path)), m_evaluate(plainNumber)
{
    m_container.workingPath = path;
    try {
        openTables();
    } catch (...) {
        closeTables();
        throw;
    }
}

// Runs while m_db still exists, so each table closes before its connection does.
Project::~Project()
{
    closeTables();
}

// These values are read from and written to the intro column, not data.
QStringList Project::captionParams()
{
    // mxbcolumns: the detail grid's shown columns and widths, which travel with the file.
    return {QStringLiteral("hzbcapstr"), QStringLiteral("hzbbfscapstr"),
            QStringLiteral("ylbcapstr"), QStringLiteral("mxbcolumns")};
}

QStringList Project::savedParams()
{
    return {QStringLiteral("prntfontsize"), QStringLiteral("prntrowsize"),
            QStringLiteral("prngcname"),    QStringLiteral("prngsname"),
            QStringLiteral("bianzhiren"),   QStringLiteral("bianzhidate"),
            QStringLiteral("isprngs"),      QStringLiteral("filever"),
            QStringLiteral("mxbindex"),     QStringLiteral("hzbindex"),
            QStringLiteral("ylbindex"),     QStringLiteral("prnthzchart")};
}

QString Project::summaryTableName(bool progressMode)
{
    return progressMode ? QStringLiteral("gclhzbfs") : QStringLiteral("gclhz");
}

// Options must be read before the summary table is opened, since option(Option::isbfs) picks
// gclhzbfs or gclhz; sorts come after readParams because their orders are parameters; hooks come
// last because they look up fields of the open tables.
void Project::openTables()
{
    m_params.open(*m_db, QStringLiteral("prjparam"));
    readParams();
    m_options.open(*m_db, QStringLiteral("userset"));
    readOptions();
    m_categories.open(*m_db, QStringLiteral("tplb"));
    m_categories.setSort(QStringLiteral("dh"));
    m_matchItems.open(*m_db, QStringLiteral("tphd"));
    m_matchItems.setSort(QStringLiteral("dh;ggs;ggt;fwx;fwd"));
    m_scratch.open(*m_db, QStringLiteral("tpgclls"));
    m_distribution.open(*m_db, QStringLiteral("gclylb"));
    m_summary.open(*m_db, summaryTableName(option(Option::isbfs)));
    m_detail.open(*m_db, QStringLiteral("tpgcl"), false);
    m_detailDeferred = true;
    setStoredSort(m_summary, QStringLiteral("hzbindex"));
    setStoredSort(m_detail, QStringLiteral("mxbindex"));
    setStoredSort(m_distribution, QStringLiteral("ylbindex"));
    attachHooks();
}

// A damaged stored order costs the order, never the file: the rows are all there.
void Project::setStoredSort(Table& table, const QString& name)
{
    // With no stored hzbindex, param gives kSummaryOrder; an order the table rejects leaves rows
    // in input order and sets m_orderNotice, which stays set for the rest of the session.
    const QString order = param(name);
    if (table.isSortOrder(order)) {
        table.setSort(order);
        return;
    }
    table.setSort(QString());
    m_orderNotice = QStringLiteral("文件中保存的排序方式无效，已按输入顺序排列。");
}

// The width of the Data column of prjparam as Schema defines it, or 0 when no such column is
// listed.
int Project::storedOrderWidth()
{
    for (const ColumnDef& column : Schema::find(QStringLiteral("prjparam"))->columns) {
        if (column.name == columnName(ParamColumn::Data))
            return column.width;
    }
    return 0;
}

// A repeated call does nothing. The check runs before the deferral is cleared, so a damaged file
// throws here, stays deferred and throws again on the next call.
void Project::loadDetailRows()
{
    if (!m_detailDeferred)
        return;
    checkDetailRows();
    m_detailDeferred = false;
    m_detail.refresh(); // in the stored order, with the hooks already attached
    emit detailLoaded();
}

// The flag is cleared only after a passing check, so each read of a damaged table fails rather
// than only the first.
void Project::checkDetailRows()
{
    if (!m_detailUnchecked)
        return;
    if (!ProjectFile::tablePassesQuickCheck(*m_db, m_detail.tableName()))
        throw Failure(QStringLiteral("工程量表文件已损坏!"));
    m_detailUnchecked = false;
}

// While deferred, the keys come from storage without loading rows; once loaded, they follow the
// view's current order.
QList<qint64> Project::detailKeys()
{
    if (m_detailDeferred) {
        checkDetailRows();
        return m_detail.storedKeys();
    }
    QList<qint64> keys;
    keys.reserve(m_detail.viewSize());
    for (int i = 0; i < m_detail.viewSize(); ++i)
        keys.append(m_detail.viewRow(i).rowid);
    return keys;
}

void Project::deleteUnreadDetailRows(const QList<qint64>& rowids)
{
    // Checked first, so rows of a damaged table are never deleted.
    checkDetailRows();
    m_detail.deleteStored(rowids);
}

void Project::closeTables()
{
    // Clearing the deferral keeps a later detail() from loading rows out of a closed table.
    m_detailDeferred = false;
    for (Table* table : {&m_detail, &m_categories, &m_matchItems, &m_summary, &m_distribution,
                         &m_scratch, &m_options, &m_params})
        table->close();
}

// The match ignores case; the detail table is returned through detail(), so its rows are loaded
// (and may throw) before the caller uses them. An unknown name gives nullptr.
Table* Project::tableByName(const QString& name)
{
    for (Table* table : {&m_detail, &m_summary, &m_distribution, &m_scratch, &m_categories,
                         &m_matchItems, &m_params, &m_options}) {
        if (table->tableName().compare(name, Qt::CaseInsensitive) == 0)
            return table == &m_detail ? &detail() : table;
    }
    return nullptr;
}

double Project::quantityOf(const Row& row) const
{
    // sl = Cs × the value of the quantity expression; an empty Cs counts as 0
    const double value = evaluate(row.values[m_quantityColumns.expression].toString());
    return row.values[m_quantityColumns.multiplier].toDouble() * value;
}

// New detail rows get 1.0 in both multipliers, so a fresh row's quantity equals its expression's
// value. The detail compute hook returns the row number for the row-number column and the quantity
// for any other computed column. The summary hook returns the row number, or, only in progress
// mode, done/total×100 rounded to 2 places: done 3, total 8 gives 37.5, and total 0 gives 0.
void Project::attachHooks()
{
    const int cs = m_detail.field(DetailColumn::Multiplier);
    const int dwbs = m_detail.field(DetailColumn::UnitMultiplier);
    m_detail.setNewRowHook([cs, dwbs](Table& table) {
        table.setValue(dwbs, 1.0);
        table.setValue(cs, 1.0);
    });
    m_quantityColumns = {m_detail.field(DetailColumn::Expression), cs};
    const int detailXh = m_detail.field(DetailColumn::RowNumber);
    m_detail.setComputeHook([this, detailXh](const Table& table, const Row& row, int column) {
        if (column == detailXh)
            return QVariant(table.rowNumber(row));
        return QVariant(quantityOf(row));
    });
    m_summary.setComputeHook([this](const Table& table, const Row& row, int column) {
        if (table.column(column).name == columnName(SummaryColumn::RowNumber))
            return QVariant(table.rowNumber(row));
        if (!option(Option::isbfs))
            return QVariant();
        const double total = row.values[table.field(SummaryColumn::Total)].toDouble();
        const double done = row.values[table.field(SummaryColumn::Done)].toDouble();
        if (total == 0)
            return QVariant(0.0);
        // Division in long double; a result that is infinite or NaN as a double is shown empty
        // instead of rounded.
        const long double percent = (long double)done / total * 100;
        if (!std::isfinite(double(percent)))
            return QVariant(); // a shown value must not raise
        return QVariant(roundK(percent, 2));
    });
}

// ---- parameters ------------------------------------------------------------

QString Project::param(const QString& name) const
{
    // A stored value wins even when empty. The defaults apply only while no value is in the map:
    // prngcname falls back to the docName set by setCaption, and bianzhidate to today in Chinese
    // style, with no leading zeros on month or day.
    if (auto it = m_paramValues.constFind(name); it != m_paramValues.constEnd())
        return *it;
    if (name == QLatin1String("prntfontsize"))
        return QStringLiteral("9");
    if (name == QLatin1String("prntrowsize"))
        return QStringLiteral("28");
    if (name == QLatin1String("prngcname"))
        return m_container.docName;
    if (name == QLatin1String("prngsname"))
        return QStringLiteral("编制单位");
    if (name == QLatin1String("bianzhidate"))
        return QLocale(QLocale::Chinese, QLocale::China)
            .toString(QDate::currentDate(), QStringLiteral("yyyy'年'M'月'd'日'"));
    if (name == QLatin1String("isprngs"))
        return QStringLiteral("1");
    if (name == QLatin1String("mxbindex"))
        return QStringLiteral("master");
    if (name == QLatin1String("hzbindex") || name == QLatin1String("ylbindex"))
        return kSummaryOrder;
    if (name == QLatin1String("hzbcapstr") || name == QLatin1String("hzbbfscapstr"))
        return QStringLiteral("工程量汇总表");
    if (name == QLatin1String("ylbcapstr"))
        return QStringLiteral("工程量分布一览表");
    return QString();
}

void Project::setParam(const QString& name, const QString& value)
{
    // Changes only the map; the prjparam table changes on the next savePendingEdits.
    m_paramValues.insert(name, value);
}

void Project::readParams()
{
    const int name = m_params.field(ParamColumn::Name);
    const int data = m_params.field(ParamColumn::Data);
    const int intro = m_params.field(ParamColumn::Intro);
    // The two password parameters are read too, though writeParams writes back only saved and
    // caption parameters.
    const QStringList wanted =
        savedParams() + captionParams() +
        QStringList{QStringLiteral("openpwd"), QStringLiteral("readonlypwd")};
    for (int i = 0; i < m_params.viewSize(); ++i) {
        const Row& row = m_params.viewRow(i);
        const QString key = row.values[name].toString();
        // When a name appears in several rows, the first row in the view wins.
        if (!wanted.contains(key) || m_paramValues.contains(key))
            continue;
        const int column = captionParams().contains(key) ? intro : data;
        m_paramValues.insert(key, row.values[column].toString());
    }
}

void Project::writeParams()
{
    // The format version and the current sort of each table are captured just before writing, so
    // the file keeps the order the user last chose.
    m_paramValues.insert(QStringLiteral("filever"), QStringLiteral("2.0"));
    m_paramValues.insert(QStringLiteral("mxbindex"), m_detail.sort());
    m_paramValues.insert(QStringLiteral("hzbindex"), m_summary.sort());
    m_paramValues.insert(QStringLiteral("ylbindex"), m_distribution.sort());
    // Updates the row with this name or appends one; param(name) supplies defaults too, so every
    // saved parameter gets a stored row.
    auto write = [this](const QString& name, ParamColumn column) {
        if (m_params.locate(columnName(ParamColumn::Name), name))
            m_params.edit();
        else {
            m_params.append();
            m_params.setValue(m_params.field(ParamColumn::Name), name);
        }
        m_params.setValue(m_params.field(column), param(name));
        m_params.post();
    };
    for (const QString& name : savedParams())
        write(name, ParamColumn::Data);
    for (const QString& name : captionParams()) {
        // A grid nobody arranged leaves the file as it was.
        if (name == QLatin1String("mxbcolumns") && !m_paramValues.contains(name))
            continue;
        write(name, ParamColumn::Intro);
    }
}

// ---- options -----------------------------------------------------------------

namespace {

// An unknown name throws a Failure whose text lists the valid names.
Option requireOption(const QString& name)
{
    const std::optional<Option> id = Options::find(name);
    if (!id)
        throw Failure(Options::unknownNameText(name));
    return *id;
}

} // namespace

bool Project::option(const QString& name) const
{
    return option(requireOption(name));
}

void Project::setOption(const QString& name, bool on)
{
    setOption(requireOption(name), on);
}

void Project::readOptions()
{
    const int name = m_options.field(OptionColumn::Name);
    const int data = m_options.field(OptionColumn::Data);
    for (int i = 0; i < m_options.viewSize(); ++i) {
        const Row& row = m_options.viewRow(i);
        const QString key = row.values[name].toString();
        // As with parameters, the first row of a repeated name wins.
        if (!m_optionValues.contains(key))
            m_optionValues.insert(key, row.values[data].toBool());
    }
}

void Project::writeOptions()
{
    auto write = [this](const QString& name, bool value) {
        if (m_options.locate(columnName(OptionColumn::Name), name))
            m_options.edit();
        else {
            m_options.append();
            m_options.setValue(m_options.field(OptionColumn::Name), name);
        }
        m_options.setValue(m_options.field(OptionColumn::Data), value);
        m_options.post();
    };
    // Every defined option is written, including those still at their default, and the end marker
    // row follows them with value true.
    for (const OptionDef& def : Options::all())
        write(def.key, option(def.id));
    write(Options::endKey(), true);
}

// Acts only on a detail row being appended. Computed and auto-increment columns are skipped; the
// two multipliers count as blank when null or 1.0, every other column when null or an empty
// string. A new row with Cs 1 and nothing typed is cancelled and gives true; Cs 2 keeps it and
// gives false.
bool Project::dropBlankAppend()
{
    if (!m_detail.isOpen() || m_detail.state() != Table::State::Insert)
        return false;
    const int cs = m_detail.field(DetailColumn::Multiplier);
    const int dwbs = m_detail.field(DetailColumn::UnitMultiplier);
    for (int column = 0; column < m_detail.columnCount(); ++column) {
        const ColumnType type = m_detail.column(column).type;
        if (type == ColumnType::Computed || type == ColumnType::AutoIncrement)
            continue;
        const QVariant value = m_detail.value(column);
        if (column == cs || column == dwbs) {
            if (!value.isNull() && value.toDouble() != 1.0)
                return false;
        } else if (!value.isNull() && !value.toString().isEmpty()) {
            return false;
        }
    }
    m_detail.cancel();
    return true;
}

void Project::savePendingEdits()
{
    // The blank append is dropped before posting, so it never becomes a stored row.
    dropBlankAppend();
    // Parameters, options and every pending edit go in one transaction, committed only after all
    // posts succeed.
    Transaction transaction(*m_db);
    writeParams();
    if (m_options.isOpen())
        writeOptions();
    for (Table* table :
         {&m_detail, &m_summary, &m_distribution, &m_detail, &m_categories, &m_matchItems}) {
        if (table->isOpen())
            table->post();
    }
    transaction.commit();
}

void Project::setCaption(const QString& text)
{
    m_container.caption = text;
    // The docName is the caption up to its first dot: "桥梁.prj" gives "桥梁", "a.b.c" gives "a", and
    // a caption without a dot is kept whole.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    m_container.docName = dot >= 0 ? text.left(dot) : text;
}

void Project::markSaved()
{
    // Clears the flag and marks the undo history clean, so isModified stays false until the next
    // change.
    m_modified = false;
    if (m_cleanState)
        m_cleanState->setClean();
}
