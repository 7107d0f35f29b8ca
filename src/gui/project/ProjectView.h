#pragma once

#include <QWidget>
#include <functional>

class DetailFilter;
class DetailGrid;
class Document;
class PickLists;
class Project;

// What the pages and dialogs of a project use of the window that shows it:
// the document, the detail grid with its selection and current row, the
// view's row count and filter, and the pick lists. They are handed this
// view, never the window, so the window is free to arrange its pages.
class ProjectView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The project's document; nullptr once the project closed.
    virtual Document* document() const = 0;
    // The document's project; nullptr once it closed.
    Project* project() const;
    virtual DetailGrid* detailGrid() const = 0;
    virtual QList<qint64> selectedBookmarks() const = 0;
    // Rows of the detail table's current view, a row being appended aside.
    virtual int rowCount() const = 0;
    // What the filter in force shows, for the summary caption; empty without one.
    virtual QString filterDescription() const = 0;
    // Filters the detail table with these choices, as the filter panel's 筛选
    // does; false when the filter was refused and the table shows all rows.
    virtual bool filterDetailRows(const DetailFilter& filter) = 0;
    virtual const PickLists& pickLists() const = 0;
    // A value the entry dialog met for the first time goes to the top of the
    // pick list of its `tpgcl` column.
    virtual void addPickValue(const QString& column, const QString& value) = 0;
    virtual void setEntryNames(const QStringList& names) = 0;
    // Runs a row command; a storage failure is shown and the rows changed so
    // far stay. The wait cursor is left out for commands that ask first.
    virtual void runRowCommand(const std::function<void()>& command, bool waitCursor = true) = 0;
    // Categories, match items, options or the duct category changed: every
    // row's results follow, as one step (while live results are on).
    void recalculateAll();
    // The options changed `isbfs`: the summary page changes its mode.
    virtual void switchProgressMode(bool on) = 0;

public slots:
    virtual void showDetailPage() = 0;
    // The grid moves to the detail table's current row.
    virtual void showCurrentDetailRow() = 0;
    virtual void rebuildPickLists() = 0;
    // Re-reads the detail table, recounts and asks for UpdateMenus; dialogs
    // that change the table ask for it through requestRefresh when they close.
    virtual void refreshAfterDialog() = 0;
    virtual void requestRefresh() = 0;
    // The parameters of the duct category chosen, shown by the frame.
    virtual void showCategoryParameters() = 0;

signals:
    // The command states or the status text may have changed.
    void stateChanged();
};
