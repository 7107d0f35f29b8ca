#pragma once

#include <QDialog>

class QComboBox;
class CategorySession;

// "汇总方式设置": where the summary takes a category's size
// (`Hzgggs`) and quantity (`Hzslgs`) from.
class SummaryModeDialog : public QDialog
{
    Q_OBJECT
public:
    SummaryModeDialog(CategorySession& session, bool editable, QWidget* parent = nullptr);

    QComboBox* sizeBox() const { return m_size; }
    QComboBox* quantityBox() const { return m_quantity; }

    void accept() override;

private:
    CategorySession& m_session;
    QComboBox* m_size;
    QComboBox* m_quantity;
};
