#pragma once

#include "core/storage/History.h"

#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class ChangeRecorder;
class Project;
class Table;
struct ChangeSet;

// Something that holds what the user typed and has not stored yet: a grid's
// cell editor, the entry dialog's row. Before the history moves, the project
// is saved or closed or a pass runs, it stores what was typed as a step of its
// own, or drops a row that nothing was typed into.
class PendingEditor
{
public:
    virtual ~PendingEditor() = default;
    // False when what was typed cannot be stored (the editor said why); the
    // move, save or pass that asked does not go on.
    virtual bool commitPending() = 0;
};

// A project as it is open for editing: the project, its undo history, the
// editors open on it, whether a long pass runs on it, the duct category and
// whether a summary may be made. Every change of the project's rows goes
// through an edit scope of its document, so each is one undoable step and
// "modified" follows the history.
class Document : public QObject
{
    Q_OBJECT
public:
    explicit Document(Project& project, QObject* parent = nullptr);
    ~Document() override;

    Project& project() const { return m_project; }
    // For reading; the history moves through undo() and redo().
    const History& history() const { return m_history; }
    History& history() { return m_history; }

    // One undoable step named `text`: every row written into the detail,
    // category and match-item tables while it is open is recorded. The step
    // goes onto the history when the outermost scope ends, also when the work
    // failed (the rows written so far stay written, and undoable). Scopes
    // opened inside another join its step.
    class Edit
    {
    public:
        Edit(Document& document, const QString& text);
        ~Edit();
        Edit(const Edit&) = delete;
        Edit& operator=(const Edit&) = delete;
        // Names the step after the work, e.g. with the number of rows it added.
        void setText(const QString& text);

    private:
        Document& m_document;
        bool m_outermost;
    };
    template <typename Work> void edit(const QString& text, Work&& work)
    {
        Edit scope(*this, text);
        work();
    }
    // A change set applied as part of the open step, or as a step of its own.
    void apply(Table& table, const ChangeSet& changes, const QString& text = QString());
    // Deletes detail rows by key. With nothing kept to undo (the command
    // line), rows not read yet are deleted in the file and stay unread.
    void deleteDetailRows(const QList<qint64>& rowids, const QString& text);
    // A step a command already did joins the open step, or is pushed as it is.
    void record(std::unique_ptr<EditCommand> step);
    // Options (`userset`) and parameters (`prjparam`) that change results or
    // reports are undoable like rows: each joins the open step, or is a step
    // "设置选项" / "设置参数" of its own. Setting the value a name has does nothing.
    void setOption(const QString& name, bool on);
    void setParam(const QString& name, const QString& value);
    bool isEditing() const { return m_depth > 0; }

    // Runs when a step is about to go onto the history, with the keys of the
    // detail rows the step inserted or whose inputs it changed (results and
    // colours aside); what it writes joins the step. Live results use it.
    using StepHook = std::function<void(Document&, const QList<qint64>& changedRows)>;
    void setStepHook(StepHook hook) { m_stepHook = std::move(hook); }

    // Live results written with the rows themselves, one write per row instead
    // of two: fills a detail row's results into its values (column order)
    // from its inputs there and returns the columns it wrote.
    class RowResults
    {
    public:
        virtual ~RowResults() = default;
        // The list returned holds until the next call.
        virtual const QList<int>& fill(QList<QVariant>& values) = 0;
    };
    // Makes the results of a step, or nothing while live results are off.
    using RowResultsFactory = std::function<std::unique_ptr<RowResults>(Document&)>;
    void setRowResultsFactory(RowResultsFactory factory)
    {
        m_rowResultsFactory = std::move(factory);
    }
    // The open step's row results; nullptr while live results are off or no
    // step is open. apply() uses them for the detail rows it inserts value
    // by value.
    RowResults* rowResults();
    // A detail row written with results filled by rowResults(), after its last
    // write of the step: the step hook leaves it alone.
    void noteResultsCurrent(qint64 rowid);

    // Pending edits are committed first; false when an editor refused.
    bool undo();
    bool redo();

    void addEditor(PendingEditor* editor);
    void removeEditor(PendingEditor* editor);
    // Every open editor stores what was typed; false when one refused.
    bool commitPendingEdits();

    // A long pass (calculation, summary, distribution list) holds the
    // document for a scope. Its progress window lets input through, so a
    // second pass could otherwise start inside the first.
    class BusyScope
    {
    public:
        explicit BusyScope(Document& document);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        bool acquired() const { return m_acquired; } // false when another pass holds it

    private:
        Document& m_document;
        bool m_acquired;
    };
    bool isBusy() const { return m_busy; }

    int ductCategory() const { return m_ductCategory; } // 0 空调风管, 1 防排烟风管
    void setDuctCategory(int category);
    // Whether 汇总 may run: options or category parameters that change the
    // results take it back until the next completed calculation.
    bool summaryAllowed() const { return m_summaryAllowed; }
    void setSummaryAllowed(bool allowed);

signals:
    // The history, the busy flag, the category or the summary permission changed.
    void stateChanged();

private:
    struct Recording;
    void beginStep(const QString& text);
    void endStep();
    void flushRecordings();
    void runStepHook();
    void setValue(const QString& text, const QVariant& before, const QVariant& after,
                  const std::function<void(const QVariant&)>& set);
    QList<qint64> changedDetailRows() const;
    static void fillResults(const Table& table, ChangeSet& changes, RowResults& results);
    void noteUnrecorded(const Table& table, const ChangeSet& changes, const ChangeSet& inserted);
    QList<Table*> recordedTables() const;
    void setBusy(bool busy);

    Project& m_project;
    History m_history;
    std::vector<PendingEditor*> m_editors;
    bool m_committing = false;
    int m_depth = 0; // open edit scopes
    QString m_stepText;
    std::vector<std::unique_ptr<Recording>> m_recordings;
    std::vector<std::unique_ptr<EditCommand>> m_parts; // of the open step, in order
    // Change sets applied without a record (a history that keeps no steps):
    // the step changed something, and these detail rows need new results.
    bool m_unrecorded = false;
    QList<qint64> m_unrecordedRows;
    StepHook m_stepHook;
    RowResultsFactory m_rowResultsFactory;
    std::unique_ptr<RowResults> m_rowResults; // of the open step, made on first use
    bool m_rowResultsMade = false;
    // Written with their results in the open step; sorted. Rows come mostly
    // in key order, so a note is nearly always an append.
    std::vector<qint64> m_currentRows;
    bool resultsCurrent(qint64 rowid) const;
    bool m_busy = false;
    int m_ductCategory = 0;
    bool m_summaryAllowed = true; // a change of results takes it back until a pass completes
};
