#pragma once

#include <QObject>
#include <QPointer>

class FindDialog;
class GuiPrompter;
class ProjectMenus;
class ProjectView;

// The project view's commands that change one column of many rows, and
// its find dialog: menu and context-menu entries bound to the editing core.
class BatchActions : public QObject
{
    Q_OBJECT
public:
    BatchActions(ProjectView& view, const ProjectMenus& menus, GuiPrompter& prompter);

    void batchEdit();               // "批量修改(&B)..."
    void multiplier();              // "工程量倍数(&S)..."
    void clearQuota();              // "删除定额号..."
    void addMarks();                // "添加删除标记"
    void removeMarks();             // "取消删除标记"
    void chooseCategory();          // "选定类别..."
    void find();                    // "查找替换(&L)..."
    FindDialog* findDialog() const; // nullptr until find is first used

signals:
    // The frame holds the batch-edit dialog.
    void batchEditRequested();

private:
    void clearColumn(const QString& field);

    ProjectView& m_view;
    GuiPrompter& m_prompter;
    QPointer<FindDialog> m_find;
};
