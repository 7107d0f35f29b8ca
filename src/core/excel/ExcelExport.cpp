#include "core/excel/ExcelExport.h"

#include "core/calc/NumberText.h"
#include "core/excel/SheetWriter.h"
#include "core/storage/Table.h"

#include <QDir>
#include <QHash>
#include <optional>
#include <vector>

namespace {

bool isCodeField(const QString& name)
{
    return name.compare(QLatin1String("Isjs"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Xmbm"), Qt::CaseInsensitive) == 0;
}

// Texts repeat across thousands of rows (names, sizes, units, places): each distinct text is
// read as a number once. The texts kept are bounded, so that a table of distinct texts costs
// no more than reading each of them.
class TextNumbers
{
public:
    std::optional<double> number(const QString& text)
    {
        const auto known = m_known.constFind(text);
        if (known != m_known.constEnd())
            return *known;
        bool ok = false;
        const double value = text.toDouble(&ok);
        const std::optional<double> number = ok ? std::optional<double>(value) : std::nullopt;
        if (m_known.size() < kMaxKept)
            m_known.insert(text, number);
        return number;
    }

private:
    static constexpr qsizetype kMaxKept = 65536;
    QHash<QString, std::optional<double>> m_known;
};

struct ExportColumn
{
    int field;
    bool code;
};

void writeCell(SheetWriter& writer, int row, int column, const QVariant& value, bool code,
               ExportStyle style, TextNumbers& numbers)
{
    if (!value.isValid() || value.isNull())
        return;
    const int type = value.typeId();
    const bool isText = type == QMetaType::QString;
    const bool isNumber = !isText && type != QMetaType::Bool;
    if (code) {
        const QString text = isNumber ? formatNumber(value.toDouble()) : value.toString();
        writer.setText(0, row, column,
                       style == ExportStyle::AllText ? QLatin1Char('\'') + text : text);
    } else if (isNumber) {
        if (style == ExportStyle::AsTyped)
            writer.setNumber(0, row, column, value.toDouble());
        else
            writer.setText(0, row, column, formatNumber(value.toDouble()));
    } else if (style == ExportStyle::AsTyped && isText) {
        const QString text = value.toString();
        if (const std::optional<double> number = numbers.number(text))
            writer.setNumber(0, row, column, *number);
        else
            writer.setText(0, row, column, text);
    } else if (style == ExportStyle::AsTyped) {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        if (ok)
            writer.setNumber(0, row, column, number);
        else
            writer.setText(0, row, column, value.toString());
    } else {
        writer.setText(0, row, column, value.toString());
    }
}

} // namespace

QList<int> labelledColumns(const Table& table)
{
    QList<int> columns;
    for (int c = 0; c < table.columnCount(); ++c) {
        if (!table.column(c).label.isEmpty())
            columns.append(c);
    }
    return columns;
}

void exportTable(Table& table, const QList<int>& columns, SheetWriter& writer, ExportStyle style,
                 const QStringList& headings)
{
    if (!table.isOpen())
        return;
    if (writer.sheetCount() == 0)
        writer.insertSheet(0, QString());
    writer.setHeadingRow(0);
    for (int j = 0; j < columns.size(); ++j)
        writer.setText(0, 0, j, j < headings.size() ? headings[j] : table.column(columns[j]).label);
    std::vector<ExportColumn> fields;
    fields.reserve(size_t(columns.size()));
    for (const int c : columns)
        fields.push_back({c, isCodeField(table.column(c).name)});
    TextNumbers numbers;
    for (int r = 0; r < table.viewSize(); ++r) {
        const Row& row = table.viewRow(r);
        if (row.rowid == 0)
            continue; // an unposted append is not part of the table yet
        for (int j = 0; j < int(fields.size()); ++j) {
            const ExportColumn& field = fields[size_t(j)];
            writeCell(writer, r + 1, j, table.rowValue(row, field.field), field.code, style,
                      numbers);
        }
    }
}

QString outputWorkbookPath(const QString& exeFolder)
{
    return QDir(exeFolder).filePath(QStringLiteral("Output.xls"));
}

QString excelUnavailableText(const QString& exeFolder)
{
    return QStringLiteral("由于Excel版本问题，程序无法创建 Microsoft Excel 程序，将输出到 ") +
           QDir::toNativeSeparators(outputWorkbookPath(exeFolder)) +
           QStringLiteral("，请自行打开和另存。");
}

QString outputWorkbookMissingText()
{
    return QStringLiteral("没有在程序运行文件中找到Output.xls!文件，请创建");
}
