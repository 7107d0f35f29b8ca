#include "core/calc/CalculationPass.h"

#include "core/Failure.h"
#include "core/Interaction.h"
#include "core/calc/CategoryMatching.h"
#include "core/calc/FastRounding.h"
#include "core/calc/NameCategories.h"
#include "core/calc/NumberText.h"
#include "core/calc/RowContext.h"
#include "core/calc/SizeSpec.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"

#include <QHash>
#include <optional>

namespace {

constexpr int kRowsWithoutProgress = 5;

// A value as the table stores it: an empty text is no value.
bool isEmptyText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString &&
           static_cast<const QString*>(value.constData())->isEmpty();
}
QVariant storedValue(const QVariant& value)
{
    return isEmptyText(value) ? QVariant() : value;
}
// Rows whose results go to the table together: large enough that applying
// them costs little per row, small enough that a million rows' results are
// never held at once.
constexpr int kRowsPerWrite = 16384;

// Reads the visible rows through its own walk and collects what it writes as
// typed cells, applied every few thousand rows and at the end (also after a
// stop or an error): the user's order, filter and current row stay as they
// were, except that a stop leaves the current row on the row that caused it.
class CalculationPass
{
public:
    CalculationPass(Document& document, const QString& categoryCode, Prompter& prompter,
                    Progress& progress)
        : m_document(document), m_project(document.project()), m_detail(m_project.detail()),
          m_columns(m_detail), m_categories(m_project, categoryCode), m_prompter(prompter),
          m_progress(progress), m_actualUse(!m_project.option(Option::fgde)),
          m_computesExtension(m_project.option(Option::jsext)),
          m_isWritten(size_t(m_detail.columnCount()))
    {
    }

    CalculationResult run();
    // The rows with these keys, without a word: a row that cannot be
    // computed keeps empty results, a row without a match item is marked.
    // Returns the rows marked.
    int recalculate(const QList<qint64>& rowids);
    // A row about to be written (`values` in column order) gets its results
    // by the same rules; returns the columns written, until the next row.
    const QList<int>& fill(QList<QVariant>& values);

private:
    void calculateQuietly();
    CalculationResult calculateRows();
    void startProgress();
    bool calculateRow();
    void repairMultiplier(int column);
    void fillContext();
    void clearResults();
    std::optional<double> ductArea() const;
    double insulationVolume(double area, int thickness) const;
    void writeMatched(const MatchItem& item, double area);
    void writeUnmatched(double area);
    const QString& labelOf(const MatchItem& item);
    void clearUnmatchedMark();
    QString text(int column) const { return m_workValues.at(column).toString(); }
    QVariant value(int column) const { return m_workValues.at(column); }
    void setValue(int column, const QVariant& value);
    void takeRow(const Row& row);
    void undoWrites();
    void forgetWrites();
    void keepRow();
    void applyWrites();

    Document& m_document;
    Project& m_project;
    Table& m_detail;
    const DetailColumns m_columns;
    RowCategories m_categories;
    Prompter& m_prompter;
    Progress& m_progress;
    const bool m_actualUse;         // `fgde` off: insulation by the shape formulas
    const bool m_computesExtension; // `jsext`
    bool m_showsProgress = false;
    bool m_quiet = false;                              // live results: no question, no stop
    const RowCategories::Loaded* m_category = nullptr; // the row's
    RowContext m_context;
    SizeSpecReader m_sizes;
    Row m_work;                                // the row being computed
    QList<QVariant> m_workValues;              // its values, with what was written to them
    QList<int> m_workColumns;                  // the columns written to it
    QList<QVariant> m_workOriginals;           // and what they held before
    std::vector<bool> m_isWritten;             // by column: in m_workColumns
    CellChanges m_writes;                      // the rows computed since the last write
    qint64 m_stoppedAt = 0;                    // the row that stopped or failed the pass
    QHash<const MatchItem*, QString> m_labels; // "δ/面积/(30)保温量" of each item met
};

CalculationResult CalculationPass::run()
{
    CalculationResult result = CalculationResult::Failed;
    QString failure;
    {
        ViewSuspension detailViews(m_detail);
        ViewSuspension itemViews(m_project.matchItems());
        Transaction transaction(m_project.database());
        try {
            result = calculateRows();
        } catch (const Failure& error) {
            failure = error.message();
            m_stoppedAt = m_work.rowid;
        }
        try {
            keepRow(); // the row that stopped the pass keeps what was written to it
            applyWrites();
            transaction.commit();
        } catch (const Failure& error) {
            result = CalculationResult::Failed;
            failure = error.message();
        }
        if (m_stoppedAt != 0)
            m_detail.gotoBookmark(m_stoppedAt); // the user sees the row that stopped it
        if (m_showsProgress)
            m_progress.finish();
    }
    if (!failure.isEmpty())
        m_prompter.error(QString(), failure);
    return result;
}

int CalculationPass::recalculate(const QList<qint64>& rowids)
{
    m_quiet = true;
    int unmatched = 0;
    for (qint64 rowid : rowids) {
        const Row* row = m_detail.rowByRowid(rowid);
        if (!row)
            continue; // deleted in the same step
        takeRow(*row);
        calculateQuietly();
        if (value(m_columns[DetailColumn::Color]).toInt() == kUnmatchedColor)
            ++unmatched;
        keepRow();
    }
    applyWrites();
    return unmatched;
}

const QList<int>& CalculationPass::fill(QList<QVariant>& values)
{
    m_quiet = true;
    values.resize(m_detail.columnCount());
    // The row is computed in place: its values are borrowed, not copied.
    m_work = Row();
    m_workValues.swap(values);
    forgetWrites();
    calculateQuietly();
    m_workValues.swap(values);
    for (int column : std::as_const(m_workColumns)) {
        if (isEmptyText(values.at(column)))
            values[column] = QVariant();
    }
    return m_workColumns;
}

void CalculationPass::calculateQuietly()
{
    try {
        calculateRow();
    } catch (const Failure&) {
        undoWrites(); // a quantity or formula that does not evaluate
        clearResults();
        clearUnmatchedMark();
    }
}

CalculationResult CalculationPass::calculateRows()
{
    m_detail.post(); // a row being typed joins the pass
    startProgress();
    // The rows as the user sees them when the pass starts; writes wait until the end.
    std::vector<const Row*> rows;
    rows.reserve(size_t(m_detail.viewSize()));
    for (int i = 0; i < m_detail.viewSize(); ++i) {
        if (m_detail.viewRow(i).rowid != 0)
            rows.push_back(&m_detail.viewRow(i));
    }
    for (const Row* row : rows) {
        takeRow(*row);
        if (!calculateRow()) {
            m_stoppedAt = m_work.rowid;
            return CalculationResult::Stopped;
        }
        keepRow();
        if (m_showsProgress && m_progress.step())
            return CalculationResult::Cancelled;
    }
    return CalculationResult::Completed;
}

void CalculationPass::takeRow(const Row& row)
{
    m_work = row;
    const int width = m_detail.columnCount();
    m_workValues.resize(width);
    for (int column = 0; column < width; ++column)
        m_workValues[column] = row.values[column];
    forgetWrites();
}

void CalculationPass::undoWrites()
{
    for (qsizetype i = 0; i < m_workColumns.size(); ++i)
        m_workValues[m_workColumns[i]] = m_workOriginals[i];
    forgetWrites();
}

void CalculationPass::forgetWrites()
{
    for (int column : std::as_const(m_workColumns))
        m_isWritten[size_t(column)] = false;
    m_workColumns.clear();
    m_workOriginals.clear();
}

// The row's writes join the cells to write; every few thousand rows they are written.
void CalculationPass::keepRow()
{
    if (m_workColumns.isEmpty())
        return;
    m_writes.beginRow(m_work.rowid);
    for (int column : std::as_const(m_workColumns))
        m_writes.add(column, storedValue(m_workValues.at(column)));
    forgetWrites();
    if (m_writes.rowCount() >= kRowsPerWrite)
        applyWrites();
}

void CalculationPass::applyWrites()
{
    if (m_writes.isEmpty())
        return;
    ChangeSet changes;
    changes.cells = std::move(m_writes);
    m_writes = CellChanges();
    m_document.apply(m_detail, changes);
}

void CalculationPass::setValue(int column, const QVariant& value)
{
    if (!m_isWritten[size_t(column)]) {
        m_isWritten[size_t(column)] = true;
        m_workColumns.append(column);
        m_workOriginals.append(m_workValues.at(column));
    }
    m_workValues[column] = value;
}

void CalculationPass::startProgress()
{
    const int rowCount = m_detail.recordCount();
    m_showsProgress = rowCount > kRowsWithoutProgress;
    if (m_showsProgress)
        m_progress.start(QStringLiteral("正在计算工程量,请稍候..."), rowCount);
}

// False when the pass stops at this row.
bool CalculationPass::calculateRow()
{
    repairMultiplier(m_columns[DetailColumn::UnitMultiplier]);
    repairMultiplier(m_columns[DetailColumn::Multiplier]);
    fillContext();
    clearResults();
    m_context.geometry = m_sizes.read(m_context.size, m_context.quantity);
    if (!m_category->category) {
        clearUnmatchedMark();
        return true;
    }
    const Category& category = *m_category->category;
    // Rows of one size (and whatever else the formula reads) match once per pass.
    const auto [value, item] = m_category->matches->find(m_context);
    if (value == 0 && m_quiet)
        return true;
    if (value == 0) {
        m_prompter.plain(QStringLiteral("参数") + category.code + QStringLiteral("\"的匹配错误!"));
        return false;
    }
    const std::optional<double> area = ductArea();
    if (!area && m_quiet)
        return true;
    if (!area) {
        m_prompter.error(QStringLiteral("计算"),
                         QStringLiteral("规格“") + m_context.size +
                             QStringLiteral("”不符合风管类材料输入要求。一条边为圆形风管，"
                                            "二条边为方形风管，三条边为静压箱"));
        return false;
    }
    if (item) {
        writeMatched(*item, *area);
        return true;
    }
    writeUnmatched(*area);
    if (m_quiet)
        return true;
    const Prompter::Answer answer =
        m_prompter.ask(Prompter::Icon::Question, QStringLiteral("计算"),
                       QStringLiteral("在匹配项列表中没有匹配到 ") + formatNumber(value) +
                           QStringLiteral(",是否继续?"),
                       Prompter::YesButton | Prompter::NoButton);
    return answer == Prompter::Answer::Yes;
}

// A multiplier that is not above 0 (empty included) becomes 1 and is saved at once.
void CalculationPass::repairMultiplier(int column)
{
    if (value(column).toDouble() > 0)
        return;
    setValue(column, 1.0);
}

void CalculationPass::fillContext()
{
    m_context.clear();
    m_context.name = text(m_columns[DetailColumn::Name]);
    m_context.size = text(m_columns[DetailColumn::Size]);
    m_category = &m_categories.forName(m_context.name);
    m_context.categoryCode = m_category->code;
    m_context.location = text(m_columns[DetailColumn::Location]);
    m_context.system = text(m_columns[DetailColumn::System]);
    m_context.remark = text(m_columns[DetailColumn::Remark]);
    m_context.unit = text(m_columns[DetailColumn::Unit]);
    const Row written{m_work.rowid, RowValues(m_workValues)};
    const long double shown = m_project.quantityOf(written);
    m_context.quantity = double(shown * value(m_columns[DetailColumn::UnitMultiplier]).toDouble());
}

void CalculationPass::clearResults()
{
    setValue(m_columns[DetailColumn::Label], QVariant());
    for (int column : {m_columns[DetailColumn::Thickness], m_columns[DetailColumn::Area],
                       m_columns[DetailColumn::Insulation], m_columns[DetailColumn::Extension]})
        setValue(column, 0.0);
}

// The duct's surface for the row quantity; nothing for a size that is no duct shape.
std::optional<double> CalculationPass::ductArea() const
{
    const SizeSpec& size = m_context.geometry;
    const long double a = size.numbers[0], b = size.numbers[1], c = size.numbers[2];
    const long double quantity = m_context.quantity;
    switch (size.count) {
    case 1:
        return roundKFast(a * 3.1416L / 1000 * quantity, 2);
    case 2:
        return roundKFast(quantity * ((a + b) / 500), 2);
    case 3:
        return roundKFast(quantity * ((a * b + b * c + a * c) / 500000), 2);
    default:
        return std::nullopt;
    }
}

// "常用算法用量" (`fgde`) takes area times thickness; "实际材料用量" the shell of each shape.
double CalculationPass::insulationVolume(double area, int thickness) const
{
    const long double t = thickness;
    if (!m_actualUse)
        return roundKFast(area * t / 1000, 4);
    const SizeSpec& size = m_context.geometry;
    const long double a = size.numbers[0], b = size.numbers[1], c = size.numbers[2];
    const long double quantity = m_context.quantity;
    switch (size.count) {
    case 1:
        return roundKFast(3.14159L * t * (a + t) * quantity / 1000000, 4);
    case 2:
        return roundKFast((a + b + 2 * t) * t * quantity / 500000, 4);
    default: // plenum box, kept to two decimals
        return roundKFast((3 * t * t + (a + b + c) * 2 * t + a * b + b * c + a * c) * t * quantity /
                              500000000,
                          2);
    }
}

void CalculationPass::writeMatched(const MatchItem& item, double area)
{
    m_context.quotaCode = item.quotaCode;
    m_context.density = item.density;
    m_context.insulationThickness = item.insulationThickness;
    m_context.supportsPerMetre = item.supportsPerMetre;
    m_context.supportWeight = item.supportWeight;
    m_context.results[0] = item.thickness;
    m_context.results[1] = area;
    m_context.wallThickness = item.thickness;
    setValue(m_columns[DetailColumn::QuotaCode], item.quotaCode);
    setValue(m_columns[DetailColumn::Label], labelOf(item));
    setValue(m_columns[DetailColumn::Thickness], item.thickness);
    setValue(m_columns[DetailColumn::Area], area);
    clearUnmatchedMark();
    m_context.results[2] = insulationVolume(area, item.insulationThickness);
    setValue(m_columns[DetailColumn::Insulation], m_context.results[2]);
    if (m_computesExtension) {
        const QString formula = ExtensionFormula(*m_category->category, &item);
        setValue(m_columns[DetailColumn::Extension],
                 m_project.evaluate(m_context.SubstituteCodes(formula)));
    }
}

const QString& CalculationPass::labelOf(const MatchItem& item)
{
    auto found = m_labels.find(&item);
    if (found == m_labels.end())
        found = m_labels.insert(&item, QStringLiteral("δ/面积/(") +
                                           formatNumber(item.insulationThickness) +
                                           QStringLiteral(")保温量"));
    return *found;
}

void CalculationPass::writeUnmatched(double area)
{
    setValue(m_columns[DetailColumn::Color], kUnmatchedColor);
    setValue(m_columns[DetailColumn::Label], QStringLiteral("δ?"));
    setValue(m_columns[DetailColumn::Area], area);
}

void CalculationPass::clearUnmatchedMark()
{
    if (value(m_columns[DetailColumn::Color]).toInt() == kUnmatchedColor)
        setValue(m_columns[DetailColumn::Color], QVariant());
}

} // namespace

namespace {

class PassRowResults : public Document::RowResults
{
public:
    PassRowResults(Document& document, const QString& categoryCode)
        : m_pass(document, categoryCode, m_prompter, m_progress)
    {
    }
    const QList<int>& fill(QList<QVariant>& values) override { return m_pass.fill(values); }

private:
    SilentPrompter m_prompter;
    SilentProgress m_progress;
    CalculationPass m_pass;
};

} // namespace

std::unique_ptr<Document::RowResults> MakeRowResults(Document& document,
                                                     const QString& categoryCode)
{
    return std::make_unique<PassRowResults>(document, categoryCode);
}

int RecalculateRows(Document& document, const QString& categoryCode, const QList<qint64>& rowids)
{
    if (rowids.isEmpty())
        return 0;
    SilentProgress progress;
    SilentPrompter prompter;
    Document::Edit step(document, QStringLiteral("计算工程量"));
    return CalculationPass(document, categoryCode, prompter, progress).recalculate(rowids);
}

CalculationResult RunCalculationPass(Document& document, const QString& categoryCode,
                                     Prompter& prompter, Progress& progress)
{
    if (document.isBusy() || !document.commitPendingEdits())
        return CalculationResult::Busy;
    Document::BusyScope busy(document);
    CalculationResult result;
    {
        Document::Edit step(document, QStringLiteral("计算工程量"));
        result = CalculationPass(document, categoryCode, prompter, progress).run();
    }
    if (result == CalculationResult::Completed)
        document.setSummaryAllowed(true);
    return result;
}
