#pragma once

#include <QPointer>
#include <QWidget>

class CategoryTree;
class DetailGrid;
class GuiPrompter;
class ProjectWindow;
class QLabel;
class QMenu;
class QPushButton;
class SetupDialogs;
class TableModel;

// "当前工程类别代号标识和管理": a modeless window over the active project
// window that lists the project's categories, tags detail rows with a
// category code, deletes, edits and creates categories and saves one to the
// template library.
class CategoryManager : public QWidget
{
    Q_OBJECT
public:
    CategoryManager(SetupDialogs& dialogs, GuiPrompter& prompter, QWidget* parent = nullptr);

    // Shows the window over the project window.
    void showFor(ProjectWindow* window);
    // Another project window became active: serve it from now on.
    void follow(ProjectWindow* window);
    ProjectWindow* projectWindow() const { return m_window; }

    CategoryTree* tree() const { return m_tree; }
    DetailGrid* grid() const { return m_grid; }
    QLabel* label() const { return m_label; }
    QPushButton* button(const QString& objectName) const;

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
    QString currentCode() const;
    void selectCode(const QString& code);

    SetupDialogs& m_dialogs;
    GuiPrompter& m_prompter;
    QPointer<ProjectWindow> m_window;
    CategoryTree* m_tree = nullptr;
    DetailGrid* m_grid = nullptr;
    TableModel* m_model = nullptr;
    QLabel* m_label = nullptr;
    QMenu* m_menu = nullptr;
};
