#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class DetailGrid;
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
    // parameters are shown but nothing can change.
    void bind(Table& categories, Table& matchItems, bool editable);
    // The new-category use: `categories` holds an appended, empty row; only
    // the code can be typed until it is set, and it must not be one of `takenCodes`.
    void beginNewCategory(const QStringList& takenCodes);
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
    Table* categories() const { return m_categories; }
    Table* matchItems() const { return m_items; }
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
    QString currentCode() const;
    void codeEntered();
    void extensionEntered();
    void setUpperEnabled(bool codeSet);
    void enterInGrid();
    bool finishEditing();
    void resetForNextUse();
    void abandonFailedPost(Table& table);

    GuiPrompter& m_prompter;
    Table* m_categories = nullptr;
    Table* m_items = nullptr;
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
