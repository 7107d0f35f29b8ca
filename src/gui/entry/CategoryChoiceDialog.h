#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

// "请选择工程量名称及其类别对应关系": a name that is not in the entry
// dialog's list, and the category it belongs to.
class CategoryChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    // `names` fill the name box's drop-down list.
    explicit CategoryChoiceDialog(const QString& name, QWidget* parent = nullptr,
                                  const QStringList& names = {});

    QString name() const;     // trimmed
    QString category() const; // "无" when none is chosen
    QLineEdit* nameField() const { return m_nameEdit; }
    QComboBox* nameBox() const { return m_name; }
    QComboBox* categoryList() const { return m_category; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_name;
    QLineEdit* m_nameEdit;
    QComboBox* m_category;
};
