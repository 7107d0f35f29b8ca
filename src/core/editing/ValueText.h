#pragma once

#include "core/calc/NumberText.h"

#include <QVariant>

// A stored value as the grid shows it and the text commands read it: numbers
// in their shortest decimal text, nothing as an empty text.
inline QString valueText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    if (value.typeId() == QMetaType::Double)
        return formatNumber(value.toDouble());
    return value.toString();
}
