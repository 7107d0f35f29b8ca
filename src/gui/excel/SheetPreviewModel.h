#pragma once

#include <QAbstractTableModel>

class Workbook;

// The import dialog's preview of one worksheet: a row-number column and the
// sheet columns A … K with the cells as the sheet shows them. Rows are read
// from the workbook on demand, so a sheet of a million rows opens at once.
class SheetPreviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int DataColumns = 11;

    explicit SheetPreviewModel(QObject* parent = nullptr);

    // Shows the sheet; nullptr shows nothing.
    void setSheet(const Workbook* workbook, int sheet);

    // "A" … "Z", "AA" … "AZ", "BA" … for the 0-based column index.
    static QString columnLetters(int column);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const Workbook* m_workbook = nullptr;
    int m_sheet = 0;
    int m_rows = 0;
};
