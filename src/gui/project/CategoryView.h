#pragma once

#include <QTreeWidget>
#include <optional>

class Table;

// "分类查看": the detail rows by category code and name, each with its row
// count, beside the grid. Clicking an entry asks for the rows behind it.
class CategoryView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CategoryView(QWidget* parent = nullptr);

    // Counts every row of the table, whatever the view's filter shows.
    void rebuild(const Table& detail);
    // The caption of the entry for rows without a code.
    static QString noCodeText() { return QStringLiteral("无代号"); }

signals:
    // The rows of one code, or of one name within it.
    void rowsChosen(const QString& code, const std::optional<QString>& name);
    void allChosen();

private:
    void itemChosen(QTreeWidgetItem* item);
};
