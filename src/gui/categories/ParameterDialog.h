#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class CategorySession;
class DetailGrid;
class Document;
class GuiPrompter;
class MatchItemModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class Table;

// "修改参数设置": one category's fields and its match items, bound to the
// category and match-item tables of a project or of the template library.
class ParameterDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ParameterDialog(GuiPrompter& prompter, QWidget* parent = nullptr);
    ~ParameterDialog() override;

    // Binds the dialog to the tables' current category. Without `editable` the
    // parameters are shown but nothing can change. With a project's document
    // every change is an undoable step, or joins the step that is open.
    void bind(Table& categories, Table& matchItems, bool editable, Document* document = nullptr);
    // The new-category use: an empty category row is held; only the code can
    // be typed until it is set, and it must be one the table does not hold.
    // Throws Failure when the table refuses the row.
    void beginNewCategory();
    // Choosing a discipline also sets the library filter's discipline.
    void setDisciplineChosen(std::function<void(const QString&)> chosen)
    {
        m_disciplineChosen = std::move(chosen);
    }

    // Reloads the items and sets the columns and buttons from the category.
    void refreshFromCategory();

    QLineEdit* codeEdit() const { return m_code; }
    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* materialBox() const { return m_material; }
    QComboBox* disciplineBox() const { return m_discipline; }
    QLineEdit* extensionEdit() const { return m_extension; }
    DetailGrid* itemGrid() const { return m_grid; }
    MatchItemModel* itemModel() const { return m_model; }
    QPushButton* button(const QString& objectName) const;
    Table* categories() const;
    Table* matchItems() const;
    bool isEditable() const { return m_editable; }

public slots:
    void addItem();
    void deleteItem();
    void openCalcMatch();
    void openSummaryMode();
    void showDataNotes();
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void codeEntered();
    void extensionEntered();
    void setUpperEnabled(bool codeSet);
    void enterInGrid();
    bool finishEditing();
    void resetForNextUse();

    GuiPrompter& m_prompter;
    std::unique_ptr<CategorySession> m_session;
    MatchItemModel* m_model = nullptr;
    bool m_editable = true;
    bool m_newCategory = false;
    QStringList m_takenCodes;
    std::function<void(const QString&)> m_disciplineChosen;

    QWidget* m_upper = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_material = nullptr;
    QComboBox* m_discipline = nullptr;
    QLineEdit* m_extension = nullptr;
    QPushButton* m_calcMatch = nullptr;
    QPushButton* m_summaryMode = nullptr;
    DetailGrid* m_grid = nullptr;
    QList<QPushButton*> m_itemButtons; // 增加, 插入, 删除
};
