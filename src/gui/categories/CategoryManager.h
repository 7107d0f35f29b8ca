#pragma once

#include <QPointer>
#include <QWidget>

class CategorySession;
class CategoryTree;
class DetailGrid;
class GuiPrompter;
class LibraryDialog;
class Project;
class ParameterDialog;
class ProjectView;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class TableModel;

// "当前工程类别代号标识和管理": a modeless window over the active project
// view that lists the project's categories, tags detail rows with a
// category code, deletes, edits and creates categories (in the parameter
// dialog) and saves one to the template library (of the library dialog).
class CategoryManager : public QWidget
{
    Q_OBJECT
public:
    CategoryManager(ParameterDialog& parameters, LibraryDialog& library, GuiPrompter& prompter,
                    QWidget* parent = nullptr);

    // Shows the window over the project view.
    void showFor(ProjectView* view);
    // Another project view became active: serve it from now on.
    void follow(ProjectView* view);
    ProjectView* projectView() const { return m_view; }

    CategoryTree* tree() const { return m_tree; }
    DetailGrid* grid() const { return m_grid; }
    QLabel* label() const { return m_label; }
    QPushButton* button(const QString& objectName) const; // for tests

public slots:
    int tagRows();
    void deleteCategory();
    void editCategory();
    void saveToLibrary();
    void newCategory();
    void refreshTree();
    // The label and the buttons follow the current category.
    void updateCurrent();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void bindProject();
    // The project's categories as the dialogs edit them, changes undoable.
    CategorySession session(Project& project) const;
    QString currentCode() const;
    void selectCode(const QString& code);

    ParameterDialog& m_parameters;
    LibraryDialog& m_library;
    GuiPrompter& m_prompter;
    QPointer<ProjectView> m_view;
    CategoryTree* m_tree = nullptr;
    DetailGrid* m_grid = nullptr;
    TableModel* m_model = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_tag = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_save = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_editAction = nullptr;
    QAction* m_deleteAction = nullptr;
};
