#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;

// "排序": up to three columns of the detail table. The dialog keeps its
// choices from one use to the next; the window sets the order it builds.
class SortDialog : public QDialog
{
    Q_OBJECT
public:
    // Sets an order; false keeps the dialog open (the setter said why).
    using SetOrder = std::function<bool(const QString& order)>;

    explicit SortDialog(QWidget* parent = nullptr);
    void setOrderSetter(SetOrder setter) { m_setOrder = std::move(setter); }
    QString order() const; // of the choices as they stand
    QComboBox* choice(int index) const { return m_choices[index]; }

private:
    void updateStates();
    void sortClicked();
    void cancelSortClicked();

    QComboBox* m_choices[3] = {};
    QPushButton* m_sort = nullptr;
    SetOrder m_setOrder;
};
