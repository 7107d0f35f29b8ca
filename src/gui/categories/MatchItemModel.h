#pragma once

#include "gui/project/TableModel.h"

// The match items of one category: an extension formula typed into a cell is
// checked before it is stored, and refused with the evaluator's message.
class MatchItemModel : public TableModel
{
    Q_OBJECT
public:
    explicit MatchItemModel(Table& matchItems, QObject* parent = nullptr);

    // The match-item columns in grid order with their captions.
    static QList<GridColumn> matchColumns();

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The caption of the two size columns (the category's `Dependtip`).
    void setSizeCaption(const QString& caption);

private:
    QString m_specCaption;
};
