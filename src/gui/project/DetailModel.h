#pragma once

#include "gui/project/TableModel.h"

// The detail grid's model: the detail columns, rows coloured by `color`.
class DetailModel : public TableModel
{
    Q_OBJECT
public:
    explicit DetailModel(Table& detail, QObject* parent = nullptr);

    // Text colour of a row with this colour code and code text.
    static QColor colourOf(const QVariant& code, const QString& isjs);

protected:
    QColor rowForeground(const Row& row) const override;

private:
    int m_colorField;
    int m_isjsField;
};
