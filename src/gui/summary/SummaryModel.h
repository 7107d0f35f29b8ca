#pragma once

#include "gui/project/TableModel.h"

class Project;

// The summary grid's model: its columns, total rows in bold and, in progress
// mode, "当前量" for `Sl` and the rows coloured by their progress.
class SummaryModel : public TableModel
{
    Q_OBJECT
public:
    explicit SummaryModel(Project& project, QObject* parent = nullptr);

    // The columns shown only in progress mode.
    static QStringList progressFields();
    bool progressMode() const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Progress colours: red when more is current or done than the total,
    // blue when a positive total is done, else the normal colour.
    static QColor progressColour(double current, double total, double done);
    static bool isTotalRow(const QVariant& px);

protected:
    QColor rowForeground(const Row& row) const override;

private:
    Project& m_project;
    int m_px, m_sl, m_zsl, m_wcsl;
};
