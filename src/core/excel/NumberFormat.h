#pragma once

#include <QString>
#include <QStringList>

// A cell's number format code ("0.00%", "yyyy/m/d", "#,##0.00;[Red]-#,##0.00", ...) and the
// text it makes of a number, close to what a spreadsheet shows: digits, grouping, percent,
// scientific, dates and times, literal texts. Fractions and colours are left out.
class NumberFormat
{
public:
    explicit NumberFormat(const QString& code);

    // The code of a built-in format number, which workbooks do not store, as a Chinese
    // spreadsheet shows it; "General" for numbers it does not know.
    static QString builtinCode(int id);

    // dates1904: the workbook counts dates from 1904-01-01 instead of 1900-01-01.
    QString format(double value, bool dates1904) const;

private:
    QStringList m_sections;
};
