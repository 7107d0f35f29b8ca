#include "core/calc/Distribution.h"

#include "core/Failure.h"
#include "core/Interaction.h"
#include "core/calc/Summary.h"
#include "core/calc/SummaryGroups.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/GbkText.h"
#include "core/storage/Project.h"
#include "core/storage/Schema.h"

#include <QHash>
#include <QSet>
#include <memory>
#include <vector>

namespace {

constexpr int kMaxValueBytes = 24; // 12 Chinese characters
const char16_t kListTitle[] = u"工程量分布一览表";

QString fieldOf(DistributionGrouping grouping)
{
    return grouping == DistributionGrouping::Location ? columnName(DetailColumn::Location)
                                                      : columnName(DetailColumn::System);
}

// "“所在位置”" or "“所在系统”", as the messages quote the field.
QString quotedFieldLabel(DistributionGrouping grouping)
{
    return grouping == DistributionGrouping::Location ? QStringLiteral("“所在位置”")
                                                      : QStringLiteral("“所在系统”");
}

// A column name as an SQL identifier: no value can change the statement.
QString quotedIdentifier(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// The rows of one group for the filter a stopped column pass leaves on the
// detail table: the rows the pass walked, and rows added since by their value.
struct GroupFilter
{
    int column = -1;
    QString key; // case-folded value
    QSet<qint64> rows;

    bool passes(const Row& row) const
    {
        return rows.contains(row.rowid) ||
               TrimBlanksAndControls(row.values[column].toString()).toCaseFolded() == key;
    }
};

class Generation
{
public:
    Generation(Project& project, const QString& categoryCode, DistributionGrouping grouping,
               bool sorted, Prompter& prompter, Progress& progress)
        : m_project(project), m_detail(project.detail()), m_list(project.distribution()),
          m_grouping(grouping), m_sorted(sorted), m_prompter(prompter),
          m_summarizer(project, categoryCode, prompter, progress)
    {
    }

    DistributionResult run();

private:
    bool rebuildStructure();
    void reportStructureFailure();
    bool addValueColumns();
    bool runPasses();
    void filterDetailToGroup(int group);
    void numberLines();

    Project& m_project;
    Table& m_detail;
    Table& m_list;
    const DistributionGrouping m_grouping;
    const bool m_sorted;
    Prompter& m_prompter;
    Summarizer m_summarizer;
    QStringList m_values;
    QList<int> m_groupOfAllRows;      // the value of every detail row, in the table's order
    QList<QList<qint64>> m_groupRows; // the rows of each value, in that order
};

DistributionResult Generation::run()
{
    m_project.markModified();
    m_detail.post();
    m_list.setSort(m_sorted ? QStringLiteral("px;zmm;pxgg;gg")
                            : columnName(DistributionColumn::Group));
    // Every row counts, whatever the user's filter shows; the user's view stays.
    m_values = CollectGroupingValues(m_detail, fieldOf(m_grouping), &m_groupOfAllRows);
    m_groupRows.resize(m_values.size());
    for (int i = 0; i < m_detail.orderSize(); ++i)
        m_groupRows[m_groupOfAllRows[i]].append(m_detail.orderRow(i).rowid);
    if (m_values.isEmpty()) {
        m_prompter.warn(QString::fromUtf16(kListTitle),
                        QStringLiteral("工程量明细表中没有输入任何") +
                            quotedFieldLabel(m_grouping) + QStringLiteral("的信息!"));
        return DistributionResult::NoValues;
    }
    if (!rebuildStructure())
        return DistributionResult::Failed;
    if (!addValueColumns())
        return DistributionResult::Stopped;
    m_list.open(m_project.database(), QStringLiteral("gclylb"));
    if (!runPasses())
        return DistributionResult::Stopped;
    numberLines();
    return DistributionResult::Completed;
}

// False (and the message shown) when the database refuses the structure.
bool Generation::rebuildStructure()
{
    try {
        m_list.close();
        m_project.database().exec(QStringLiteral("DROP TABLE IF EXISTS gclylb"));
        m_project.database().exec(Schema::createDistributionListStatement());
        return true;
    } catch (const Failure&) {
        reportStructureFailure();
        return false;
    }
}

void Generation::reportStructureFailure()
{
    m_prompter.error(QString::fromUtf16(kListTitle),
                     QStringLiteral("创建工程量分布一览表结构时出错,") +
                         quotedFieldLabel(m_grouping) +
                         QStringLiteral("中不能有半角的+,-,*,/,[,]及标点符号,空格等符号!"
                                        "请通过批量修改等方式把这些半角符号转换为全角符号。"));
}

// "所在位置" or "所在系统".
QString fieldLabel(DistributionGrouping grouping)
{
    return grouping == DistributionGrouping::Location ? QStringLiteral("所在位置")
                                                      : QStringLiteral("所在系统");
}

// The message for a value whose column the list already has, or nothing: column names
// ignore letter case, so a location "SL" would land on the total `sl`.
QString columnClashText(Database& db, DistributionGrouping grouping, const QString& value)
{
    const QString column = DistributionColumnName(value);
    auto columns = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info('gclylb')"));
    bool clashes = false;
    while (!clashes && columns->step())
        clashes = columns->column(0).toString().compare(column, Qt::CaseInsensitive) == 0;
    if (!clashes)
        return {};
    const QString named = fieldLabel(grouping) + QStringLiteral("“") + column + QStringLiteral("”");
    // Values are told apart without regard to case, so only the blank value's column
    // "未知部位" meets another value; every other clash is with a fixed column.
    if (column == DistributionColumnName(QString()))
        return named + QStringLiteral("与空白") + fieldLabel(grouping) +
               QStringLiteral("所用的一览表列同名，请改名后再生成一览表");
    return named + QStringLiteral("与一览表的固定列同名，请改名后再生成一览表");
}

// False when a value is too long for a column or the database refuses one.
bool Generation::addValueColumns()
{
    for (const QString& value : std::as_const(m_values)) {
        if (gbkByteLength(value) > kMaxValueBytes) {
            const QString limit =
                quotedFieldLabel(m_grouping) + QStringLiteral("信息不能超过12个中文字符长！");
            m_prompter.plain(QStringLiteral("注意：") + limit +
                             QStringLiteral("请在工程量明细表的分类查看中右键点击“") + value +
                             QStringLiteral("”进行重命名."));
            return false;
        }
        const QString clash = columnClashText(m_project.database(), m_grouping, value);
        if (!clash.isEmpty()) {
            m_prompter.error(QString::fromUtf16(kListTitle), clash);
            return false;
        }
        try {
            m_project.database().exec(QStringLiteral("ALTER TABLE gclylb ADD COLUMN %1 DOUBLE")
                                          .arg(quotedIdentifier(DistributionColumnName(value))));
        } catch (const Failure&) {
            reportStructureFailure();
            return false;
        }
    }
    return true;
}

// The total pass walks every row once and notes each value's share; the
// column passes then fill each value's column from those notes.
bool Generation::runPasses()
{
    SummaryGroups groups(m_groupOfAllRows, int(m_values.size()));
    m_summarizer.SummaryScopeName = QStringLiteral("全部");
    if (!m_summarizer.RunSummary(m_list, columnName(DistributionColumn::Quantity), SummaryRows::All,
                                 &groups))
        return false;
    m_summarizer.MoveStatisticsToSummary(m_list, columnName(DistributionColumn::Quantity));
    QStringList columns;
    for (const QString& value : std::as_const(m_values))
        columns.append(DistributionColumnName(value));
    const int stopped = m_summarizer.FillGroups(m_list, columns, groups);
    if (stopped >= 0) {
        filterDetailToGroup(stopped);
        return false;
    }
    return true;
}

// A stopped column pass shows its group: the one change of the user's view
// the generation makes, on purpose. The filter holds its own data, nothing
// of the generation.
void Generation::filterDetailToGroup(int group)
{
    auto filter = std::make_shared<GroupFilter>();
    filter->column = m_detail.requireField(fieldOf(m_grouping));
    filter->key = m_values[group].toCaseFolded();
    filter->rows = QSet<qint64>(m_groupRows[group].cbegin(), m_groupRows[group].cend());
    const Table::Bookmark current = m_detail.bookmark();
    m_detail.setFilterPredicate(
        [filter](const Table&, const Row& row) { return filter->passes(row); });
    m_detail.setFiltered(true);
    m_detail.gotoBookmark(current);
}

void Generation::numberLines()
{
    const int xh = m_list.field(DistributionColumn::RowNumber);
    for (int i = 0; i < m_list.viewSize(); ++i) {
        m_list.setCurrentIndex(i);
        m_list.setValue(xh, i + 1);
        m_list.post();
    }
}

} // namespace

QString TrimBlanksAndControls(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QStringList CollectGroupingValues(const Table& detail, const QString& field, QList<int>* groupOfRow)
{
    const int column = detail.requireField(field);
    QStringList values;
    QHash<QString, int> byKey;
    // The table keeps one copy of each distinct text, so most rows are known by
    // where their text lives; the text kept here holds that place for it.
    QHash<std::pair<const QChar*, qsizetype>, std::pair<QString, int>> byPlace;
    if (groupOfRow)
        groupOfRow->reserve(detail.orderSize());
    for (int i = 0; i < detail.orderSize(); ++i) {
        const QString text = detail.orderRow(i).values[column].toString();
        auto known = byPlace.constFind({text.constData(), text.size()});
        if (known == byPlace.constEnd()) {
            const QString value = TrimBlanksAndControls(text);
            auto found = byKey.constFind(value.toCaseFolded());
            if (found == byKey.constEnd()) {
                found = byKey.insert(value.toCaseFolded(), int(values.size()));
                values.append(value);
            }
            known = byPlace.insert({text.constData(), text.size()}, {text, *found});
        }
        if (groupOfRow)
            groupOfRow->append(known->second);
    }
    return values;
}

QString DistributionColumnName(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("未知部位") : value;
}

QString DistributionCommandCaption(DistributionGrouping grouping, bool sorted)
{
    const QString field = grouping == DistributionGrouping::Location ? QStringLiteral("按所在位置")
                                                                     : QStringLiteral("按所在系统");
    return field + (sorted ? QStringLiteral("(排序)") : QStringLiteral("(不排序)"));
}

DistributionResult GenerateDistributionList(Document& document, const QString& categoryCode,
                                            DistributionGrouping grouping, bool sorted,
                                            Prompter& prompter, Progress& progress)
{
    if (document.isBusy() || !document.commitPendingEdits())
        return DistributionResult::Busy;
    Document::BusyScope busy(document);
    Project& project = document.project();
    Table& list = project.distribution();
    list.post();
    const QString question =
        list.recordCount() >= 2
            ? QStringLiteral("当前工程量分布一览表中已经存在,是否现在重新生成？")
            : QStringLiteral("是否现在生成工程量分布一览表？");
    if (prompter.ask(Prompter::Icon::Question, DistributionCommandCaption(grouping, sorted),
                     question, Prompter::YesButton | Prompter::NoButton) != Prompter::Answer::Yes)
        return DistributionResult::Declined;
    DistributionResult result = DistributionResult::Failed;
    QString failure;
    {
        ViewSuspension detailViews(project.detail());
        ViewSuspension listViews(list);
        ViewSuspension itemViews(project.matchItems());
        ViewSuspension scratchViews(project.scratch());
        Transaction transaction(project.database());
        try {
            result = Generation(project, categoryCode, grouping, sorted, prompter, progress).run();
        } catch (const Failure& error) {
            result = DistributionResult::Failed;
            failure = error.message();
        }
        try {
            if (!list.isOpen())
                list.open(project.database(), QStringLiteral("gclylb"));
            list.first();
            transaction.commit(); // what the passes wrote before a stop stays
        } catch (const Failure& error) {
            result = DistributionResult::Failed;
            failure = error.message();
        }
    }
    if (!failure.isEmpty())
        prompter.error(QString(), failure);
    return result;
}
