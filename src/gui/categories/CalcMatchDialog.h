#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class CategorySession;

// "计算方式、匹配方式设置": the category's calculation formula (`jsgs`),
// matching formula (`Dependgs`) and the note on its reference values (`Dependtip`).
class CalcMatchDialog : public QDialog
{
    Q_OBJECT
public:
    CalcMatchDialog(CategorySession& session, bool editable, QWidget* parent = nullptr);

    QComboBox* calculationBox() const { return m_calculation; }
    QComboBox* matchingBox() const { return m_matching; }
    QLineEdit* tipEdit() const { return m_tip; }

    void accept() override;

private:
    CategorySession& m_session;
    QComboBox* m_calculation;
    QComboBox* m_matching;
    QLineEdit* m_tip;
};
