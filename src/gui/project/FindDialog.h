#pragma once

#include "core/editing/FindReplace.h"

#include <QDialog>

class GuiPrompter;
class ProjectView;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The detail grid's find dialog "查找替换": finds text in the current column
// or in all shown columns, forwards or backwards from the current cell, and
// replaces one cell or all matching cells as one step.
class FindDialog : public QDialog
{
    Q_OBJECT
public:
    FindDialog(ProjectView& view, GuiPrompter& prompter);

    void showAndFocus();
    // Each moves the grid's current cell to the match; false when none was found.
    bool findNext();
    bool findPrevious();
    void replaceOne();
    void replaceAll();

    QLineEdit* findEdit() const { return m_text; }
    QLineEdit* replaceEdit() const { return m_replacement; }
    QRadioButton* allColumnsButton() const { return m_allColumns; }
    QCheckBox* matchCaseCheck() const { return m_matchCase; }
    QCheckBox* wholeCellCheck() const { return m_wholeCell; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    FindReplace::Options options() const;
    // The fields searched: the current column's, or every shown one in screen order.
    QList<int> fields() const;
    FindReplace::Cell currentCell() const;
    bool findFrom(FindReplace::Cell from, bool backwards);
    void go(FindReplace::Cell cell);
    bool writable() const;

    ProjectView& m_view;
    GuiPrompter& m_prompter;
    QLineEdit* m_text = nullptr;
    QLineEdit* m_replacement = nullptr;
    QRadioButton* m_currentColumn = nullptr;
    QRadioButton* m_allColumns = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeCell = nullptr;
    QPushButton* m_replaceOne = nullptr;
    QPushButton* m_replaceAll = nullptr;
};
