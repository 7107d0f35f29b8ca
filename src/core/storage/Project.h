#pragma once

#include "core/storage/Database.h"
#include "core/storage/DocumentLock.h"
#include "core/storage/FileLock.h"
#include "core/storage/Options.h"
#include "core/storage/ProjectFile.h"
#include "core/storage/Table.h"

#include <QMap>
#include <QObject>
#include <functional>
#include <memory>

// Whether the project's row changes since the last save are all undone; the
// project's undo history answers it.
class CleanState
{
public:
    virtual ~CleanState() = default;
    virtual bool isClean() const = 0;
    virtual void setClean() = 0;
};

// One open project: the connection to its working copy, a table object per
// table, its parameters and options, and the container state of its window.
class Project : public QObject
{
    Q_OBJECT
public:
    using Evaluate = std::function<double(const QString&)>;

    // Connects to the working copy and opens its tables; throws Failure.
    explicit Project(const QString& workingPath, QObject* parent = nullptr);
    ~Project() override;

    Database& database() { return *m_db; }
    // tpgcl. Its rows are read on first use: a run that changes only options,
    // parameters, categories or passwords never reads them.
    Table& detail()
    {
        loadDetailRows();
        return m_detail;
    }
    // Reading the detail rows first checks them; when damaged, detail() throws
    // Failure "工程量表文件已损坏!".
    void checkDetailOnFirstRead() { m_detailUnchecked = true; }
    // The detail table's columns, without reading its rows.
    const Table& detailColumns() const { return m_detail; }
    bool detailRowsLoaded() const { return !m_detailDeferred; }
    // The keys of the detail rows in the table's order (the view's, once
    // read); rows not read yet stay unread. Throws as detail() does.
    QList<qint64> detailKeys();
    // Deletes detail rows that are not read yet, by key, from the file.
    // Only the document calls it: the change is then its own.
    void deleteUnreadDetailRows(const QList<qint64>& rowids);
    Table& summary() { return m_summary; }           // gclhz or gclhzbfs
    Table& distribution() { return m_distribution; } // gclylb
    Table& scratch() { return m_scratch; }           // tpgclls
    Table& categories() { return m_categories; }     // tplb
    Table& matchItems() { return m_matchItems; }     // tphd
    Table& params() { return m_params; }             // prjparam
    Table& options() { return m_options; }           // userset
    Table* tableByName(const QString& name);

    // Options (`userset`): a missing row reads as false.
    bool option(Option id) const
    {
        return m_optionValues.value(Options::key(id), Options::def(id).whenMissing);
    }
    void setOption(Option id, bool on) { m_optionValues.insert(Options::key(id), on); }
    // The same by `userset` name; an unknown name throws Failure listing the valid ones.
    bool option(const QString& name) const;
    void setOption(const QString& name, bool on);
    // Parameters (`prjparam`), with their defaults while the row is missing.
    QString param(const QString& name) const;
    void setParam(const QString& name, const QString& value);

    // Characters an order of rows may take where the project keeps it (`mxbindex`).
    static int storedOrderWidth();
    // A stored order of rows that named an unknown column or was cut: the table opened in
    // input order instead, and this says so; empty when every stored order was used.
    const QString& orderNotice() const { return m_orderNotice; }

    // Writes parameters and options back and posts pending edits.
    void savePendingEdits();

    // The quantity evaluator behind the `sl` column and the calculation.
    double evaluate(const QString& expression) const { return m_evaluate(expression); }
    // A detail row's quantity `sl`, also while the table computes no columns; throws Failure.
    double quantityOf(const Row& row) const;
    void setEvaluator(Evaluate evaluate) { m_evaluate = std::move(evaluate); }

    // Container state: where the project lives, how its window names it,
    // and the locks it holds.
    struct Container
    {
        QString sourcePath;
        QString workingPath;
        QString caption;
        QString docName;
        bool isProtected = false;
        // One writer per file: the locks held while the project is open (its
        // working copy's and, unless it opened read-only, its stored file's), and
        // the stored file as it was when opened or last saved.
        std::unique_ptr<FileLock> workingLock;
        std::unique_ptr<FileLock> sourceLock;
        std::unique_ptr<DocumentLock> documentLock; // beside the stored file, seen by everyone
        ProjectFile::Identity sourceIdentity;
    };
    Container& container() { return m_container; }
    const Container& container() const { return m_container; }
    // Modified: a change outside the history since the last save, or a history
    // that does not stand where it stood when saved.
    bool isModified() const { return m_modified || (m_cleanState && !m_cleanState->isClean()); }
    void markModified() { m_modified = true; }
    void markSaved();
    void setCleanState(CleanState* state) { m_cleanState = state; }
    void setCaption(const QString& text); // also sets DocName

    // An appended row of `tpgcl` that holds nothing but its defaults is
    // dropped rather than stored; true when one was dropped.
    bool dropBlankAppend();

    static QStringList captionParams(); // long texts, kept in `intro`
    static QStringList savedParams();   // written on save, in this order

signals:
    // The detail rows were read, on their first use.
    void detailLoaded();

private:
    void loadDetailRows();
    void checkDetailRows(); // once, when asked for
    void openTables();
    void readParams();
    void readOptions();
    void writeParams();
    void writeOptions();
    void attachHooks();
    void closeTables();
    void setStoredSort(Table& table, const QString& param);
    static QString summaryTableName(bool progressMode);

    Container m_container;
    std::unique_ptr<Database> m_db;
    Table m_detail, m_summary, m_distribution, m_scratch, m_categories, m_matchItems, m_params,
        m_options;
    QMap<QString, QString> m_paramValues;
    QMap<QString, bool> m_optionValues;
    Evaluate m_evaluate;
    bool m_modified = false;
    CleanState* m_cleanState = nullptr;
    QString m_orderNotice;
    bool m_detailDeferred = false;
    struct
    {
        int expression = -1;
        int multiplier = -1;
    } m_quantityColumns;            // of the detail table
    bool m_detailUnchecked = false; // checked by quick_check when its rows are first read
};
