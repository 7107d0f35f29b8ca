#include "core/storage/Document.h"

#include "core/storage/Columns.h"
#include "core/storage/Project.h"

#include <QSet>
#include <algorithm>
#include <exception>
#include <functional>

// A table's writes recorded for the open step.
struct Document::Recording
{
    explicit Recording(Table& t) : table(t) { table.addRecorder(&recorder); }
    ~Recording() { table.removeRecorder(&recorder); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    Table& table;
    ChangeRecorder recorder;
};

namespace {

// An option or parameter set to a new value; undoing sets the old one again.
class ValueCommand : public EditCommand
{
public:
    using Setter = std::function<void(const QVariant&)>;
    ValueCommand(const QString& text, Setter set, QVariant before, QVariant after)
        : EditCommand(text), m_set(std::move(set)), m_before(std::move(before)),
          m_after(std::move(after))
    {
    }
    void undo() override { m_set(m_before); }
    void redo() override { m_set(m_after); }
    qint64 cost() const override { return sizeof(*this); }

private:
    Setter m_set;
    QVariant m_before;
    QVariant m_after;
};

// Columns of the detail table that the calculation writes: changing them alone
// asks for no new results.
QSet<int> resultColumns(const Table& detail)
{
    QSet<int> outputs;
    using C = DetailColumn;
    for (C column : {C::QuotaCode, C::Label, C::Thickness, C::Area, C::Insulation, C::Extension,
                     C::Color, C::Code})
        outputs.insert(detail.fieldIndex(columnName(column)));
    return outputs;
}

} // namespace

Document::Document(Project& project, QObject* parent) : QObject(parent), m_project(project)
{
    m_project.setCleanState(&m_history);
    connect(&m_history, &History::changed, this, &Document::stateChanged);
    // Detail rows read inside an open step: what the step writes to them is recorded.
    connect(&m_project, &Project::detailLoaded, this, [this] {
        if (m_depth > 0)
            m_recordings.push_back(std::make_unique<Recording>(m_project.detail()));
    });
}

Document::~Document()
{
    if (parent() != &m_project) // a project that owns its document is going already
        m_project.setCleanState(nullptr);
}

// ---- edit scopes -------------------------------------------------------------

Document::Edit::Edit(Document& document, const QString& text)
    : m_document(document), m_outermost(document.m_depth == 0)
{
    if (m_outermost)
        m_document.beginStep(text);
    ++m_document.m_depth;
}

Document::Edit::~Edit()
{
    --m_document.m_depth;
    if (m_outermost)
        m_document.endStep();
}

void Document::Edit::setText(const QString& text)
{
    m_document.m_stepText = text;
}

QList<Table*> Document::recordedTables() const
{
    QList<Table*> tables;
    // Rows not read yet cannot change: they are recorded once they are read.
    if (m_project.detailRowsLoaded() && m_project.detail().isOpen())
        tables.append(&m_project.detail());
    for (Table* table : {&m_project.categories(), &m_project.matchItems()}) {
        if (table->isOpen())
            tables.append(table);
    }
    return tables;
}

void Document::beginStep(const QString& text)
{
    m_stepText = text;
    m_currentRows.clear();
    m_parts.clear();
    m_unrecorded = false;
    m_unrecordedRows.clear();
    for (Table* table : recordedTables())
        m_recordings.push_back(std::make_unique<Recording>(*table));
}

// What the recorders hold becomes a part of the step, so that a change set
// applied next is undone before it.
void Document::flushRecordings()
{
    QList<std::pair<Table*, ChangeSet>> inverses;
    for (const auto& recording : m_recordings) {
        if (!recording->recorder.isEmpty())
            inverses.append({&recording->table, recording->recorder.take()});
    }
    if (!inverses.isEmpty())
        m_parts.push_back(std::make_unique<RowChangeCommand>(QString(), std::move(inverses)));
}

void Document::endStep()
{
    flushRecordings();
    std::exception_ptr failure;
    try {
        runStepHook();
    } catch (...) {
        failure = std::current_exception(); // the step keeps what was written
    }
    m_recordings.clear();
    // The next step reads categories, options and the duct category anew.
    m_rowResults.reset();
    m_rowResultsMade = false;
    m_currentRows.clear();
    std::vector<std::unique_ptr<EditCommand>> parts = std::move(m_parts);
    m_parts.clear();
    const bool unrecorded = m_unrecorded;
    m_unrecorded = false;
    m_unrecordedRows.clear();
    if (unrecorded && parts.empty()) {
        m_history.pushUnrecorded();
    } else if (parts.size() == 1) {
        parts.front()->setText(m_stepText);
        m_history.push(std::move(parts.front()));
    } else if (!parts.empty()) {
        m_history.push(std::make_unique<StepCommand>(m_stepText, std::move(parts)));
    }
    if (failure)
        std::rethrow_exception(failure);
}

void Document::runStepHook()
{
    if (!m_stepHook || (m_parts.empty() && m_unrecordedRows.isEmpty()))
        return;
    const QList<qint64> rows = changedDetailRows();
    if (rows.isEmpty())
        return;
    ++m_depth; // what the hook writes joins the step
    try {
        m_stepHook(*this, rows);
    } catch (...) {
        --m_depth;
        flushRecordings();
        throw;
    }
    --m_depth;
    flushRecordings();
}

// Rows the step inserted, and rows whose inputs it changed: a change of
// results, colours or codes alone asks for no new results.
QList<qint64> Document::changedDetailRows() const
{
    const Table& detail = m_project.detailColumns();
    const QSet<int> outputs = resultColumns(detail);
    QList<qint64> rows;
    QSet<qint64> seen;
    auto add = [&](qint64 rowid) {
        if (!seen.contains(rowid) && !resultsCurrent(rowid)) {
            seen.insert(rowid);
            rows.append(rowid);
        }
    };
    for (qint64 rowid : m_unrecordedRows)
        add(rowid);
    for (const auto& part : m_parts) {
        const auto* changes = dynamic_cast<const RowChangeCommand*>(part.get());
        if (!changes)
            continue;
        for (const auto& [table, inverse] : changes->changes()) {
            if (table != &detail)
                continue;
            for (qint64 rowid : inverse.deletes) // the inverse deletes what was inserted
                add(rowid);
            for (const ChangeSet::Update& update : inverse.updates) {
                if (std::any_of(update.columns.begin(), update.columns.end(),
                                [&](int column) { return !outputs.contains(column); }))
                    add(update.rowid);
            }
            const CellChanges& cells = inverse.cells;
            for (int r = 0; r < cells.rowCount(); ++r) {
                for (int i = cells.first(r); i < cells.end(r); ++i) {
                    if (!outputs.contains(cells.column(i))) {
                        add(cells.rowid(r));
                        break;
                    }
                }
            }
        }
    }
    return rows;
}

// Without an inverse to look at, the rows come from the set itself: the rows
// it inserted and those whose inputs it writes.
void Document::noteUnrecorded(const Table& table, const ChangeSet& changes,
                              const ChangeSet& inserted)
{
    m_unrecorded = true;
    if (&table != &m_project.detailColumns())
        return;
    const QSet<int> outputs = resultColumns(table);
    m_unrecordedRows.append(inserted.deletes);
    for (const ChangeSet::Update& update : changes.updates) {
        if (std::any_of(update.columns.begin(), update.columns.end(),
                        [&](int column) { return !outputs.contains(column); }))
            m_unrecordedRows.append(update.rowid);
    }
    const CellChanges& cells = changes.cells;
    for (int r = 0; r < cells.rowCount(); ++r) {
        for (int i = cells.first(r); i < cells.end(r); ++i) {
            if (!outputs.contains(cells.column(i))) {
                m_unrecordedRows.append(cells.rowid(r));
                break;
            }
        }
    }
}

void Document::apply(Table& table, const ChangeSet& changes, const QString& text)
{
    Edit scope(*this, text);
    flushRecordings();
    // The set's own inverse is the record: the recorder stays out of it.
    auto found = std::find_if(m_recordings.begin(), m_recordings.end(),
                              [&](const auto& r) { return &r->table == &table; });
    if (found != m_recordings.end())
        table.removeRecorder(&(*found)->recorder);
    const bool keep = m_history.keepsSteps();
    const quint64 generation = table.generation();
    // Rows inserted value by value are written with their results.
    RowResults* results =
        &table == &m_project.detailColumns() && !changes.inserts.isEmpty() ? rowResults() : nullptr;
    ChangeSet filled;
    if (results) {
        filled = changes;
        fillResults(table, filled, *results);
    }
    const ChangeSet& written = results ? filled : changes;
    ChangeSet inverse;
    try {
        inverse = table.applyChanges(written, keep);
    } catch (...) {
        if (found != m_recordings.end())
            table.addRecorder(&(*found)->recorder);
        throw;
    }
    if (found != m_recordings.end())
        table.addRecorder(&(*found)->recorder);
    if (results) {
        for (qint64 rowid : inverse.deletes) // the inverse deletes what was inserted
            noteResultsCurrent(rowid);
    }
    if (!keep && table.generation() != generation)
        noteUnrecorded(table, written, inverse);
    else if (!inverse.isEmpty())
        m_parts.push_back(std::make_unique<RowChangeCommand>(text, table, std::move(inverse)));
}

void Document::noteResultsCurrent(qint64 rowid)
{
    if (m_currentRows.empty() || m_currentRows.back() < rowid) {
        m_currentRows.push_back(rowid);
        return;
    }
    const auto place = std::lower_bound(m_currentRows.begin(), m_currentRows.end(), rowid);
    if (*place != rowid)
        m_currentRows.insert(place, rowid);
}

bool Document::resultsCurrent(qint64 rowid) const
{
    return std::binary_search(m_currentRows.begin(), m_currentRows.end(), rowid);
}

void Document::deleteDetailRows(const QList<qint64>& rowids, const QString& text)
{
    if (m_project.detailRowsLoaded() || m_history.keepsSteps()) {
        ChangeSet changes;
        changes.deletes = rowids;
        apply(m_project.detail(), changes, text);
        return;
    }
    if (rowids.isEmpty())
        return;
    Edit scope(*this, text); // nothing else in a step looks at rows not read
    m_project.deleteUnreadDetailRows(rowids);
    m_unrecorded = true;
}

Document::RowResults* Document::rowResults()
{
    if (m_depth == 0 || !m_rowResultsFactory)
        return nullptr;
    if (!m_rowResultsMade) {
        m_rowResults = m_rowResultsFactory(*this);
        m_rowResultsMade = true;
    }
    return m_rowResults.get();
}

// Inserted rows get their results in their values. (Updates are left to the
// step hook: its typed cells write a few columns of many rows faster than
// the value lists of a wider update.)
void Document::fillResults(const Table& table, ChangeSet& changes, RowResults& results)
{
    for (ChangeSet::Insert& insert : changes.inserts) {
        insert.values.resize(table.columnCount());
        for (int c = 0; c < table.columnCount(); ++c) {
            const ColumnType type = table.column(c).type;
            if (type != ColumnType::Computed && type != ColumnType::AutoIncrement)
                insert.values[c] = table.storedForm(c, insert.values[c]);
        }
        results.fill(insert.values);
    }
}

void Document::record(std::unique_ptr<EditCommand> step)
{
    if (!step)
        return;
    if (auto* rows = dynamic_cast<RowChangeCommand*>(step.get()); rows && rows->isEmpty())
        return;
    Edit scope(*this, step->text()); // its own step, unless one is open
    flushRecordings();
    m_parts.push_back(std::move(step));
}

void Document::setOption(const QString& name, bool on)
{
    Project& project = m_project;
    setValue(QStringLiteral("设置选项"), project.option(name), on,
             [&project, name](const QVariant& v) { project.setOption(name, v.toBool()); });
}

void Document::setParam(const QString& name, const QString& value)
{
    Project& project = m_project;
    setValue(QStringLiteral("设置参数"), project.param(name), value,
             [&project, name](const QVariant& v) { project.setParam(name, v.toString()); });
}

void Document::setValue(const QString& text, const QVariant& before, const QVariant& after,
                        const std::function<void(const QVariant&)>& set)
{
    if (before == after)
        return;
    set(after);
    record(std::make_unique<ValueCommand>(text, set, before, after));
}

// ---- history and editors -----------------------------------------------------

bool Document::undo()
{
    if (!commitPendingEdits())
        return false;
    m_history.undo();
    return true;
}

bool Document::redo()
{
    if (!commitPendingEdits())
        return false;
    m_history.redo();
    return true;
}

void Document::addEditor(PendingEditor* editor)
{
    if (std::find(m_editors.begin(), m_editors.end(), editor) == m_editors.end())
        m_editors.push_back(editor);
}

void Document::removeEditor(PendingEditor* editor)
{
    m_editors.erase(std::remove(m_editors.begin(), m_editors.end(), editor), m_editors.end());
}

bool Document::commitPendingEdits()
{
    if (m_committing)
        return true;
    m_committing = true;
    bool committed = true;
    const std::vector<PendingEditor*> editors = m_editors; // one may leave while committing
    for (PendingEditor* editor : editors) {
        if (std::find(m_editors.begin(), m_editors.end(), editor) == m_editors.end())
            continue;
        try {
            committed = editor->commitPending();
        } catch (...) {
            m_committing = false;
            throw;
        }
        if (!committed)
            break;
    }
    m_committing = false;
    return committed;
}

// ---- state -------------------------------------------------------------------

Document::BusyScope::BusyScope(Document& document)
    : m_document(document), m_acquired(!document.m_busy)
{
    if (m_acquired)
        m_document.setBusy(true);
}

Document::BusyScope::~BusyScope()
{
    if (m_acquired)
        m_document.setBusy(false);
}

void Document::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit stateChanged();
}

void Document::setDuctCategory(int category)
{
    if (m_ductCategory == category)
        return;
    m_ductCategory = category;
    emit stateChanged();
}

void Document::setSummaryAllowed(bool allowed)
{
    if (m_summaryAllowed == allowed)
        return;
    m_summaryAllowed = allowed;
    emit stateChanged();
}
