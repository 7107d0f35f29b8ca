#pragma once

#include <QDialog>

class CategoryLibrary;
class CategoryTree;
class DetailGrid;
class GuiPrompter;
class ParameterDialog;
class QPushButton;
class TableModel;

// "类别代号模板库管理": the categories of the user's template library by
// discipline and name group, edited through the parameter dialog, deleted,
// or (in the picking form) chosen for a project.
class LibraryDialog : public QDialog
{
    Q_OBJECT
public:
    enum Form
    {
        Manage, // 修改类别设置..., 删除类别...; a double-click edits
        Pick,   // 添加到工程; a double-click picks
    };

    LibraryDialog(CategoryLibrary& library, ParameterDialog& parameters, GuiPrompter& prompter,
                  QWidget* parent = nullptr);

    // Opens the library if needed ("工程量表文件已损坏!" and Rejected when it
    // cannot be) and shows the dialog modally in the form.
    int execIn(Form form);
    // Opens the library and builds the tree; false after the message.
    bool openLibrary();

    CategoryLibrary& library() const { return m_library; }
    CategoryTree* tree() const { return m_tree; }
    DetailGrid* grid() const { return m_grid; }
    QPushButton* button(const QString& objectName) const;

public slots:
    void editCategory();
    void deleteCategory();
    void refreshTree();

private:
    void bindGrid();

    CategoryLibrary& m_library;
    ParameterDialog& m_parameters;
    GuiPrompter& m_prompter;
    Form m_form = Manage;
    CategoryTree* m_tree = nullptr;
    DetailGrid* m_grid = nullptr;
    TableModel* m_model = nullptr;
};
