#include "core/excel/TabularText.h"

namespace TabularText {

namespace {

const QChar kQuote = QLatin1Char('"');
const QChar kTab = QLatin1Char('\t');
const QChar kReturn = QLatin1Char('\r');
const QChar kNewline = QLatin1Char('\n');

// Reads a text cell by cell; `at` stands on the first character not read.
class Reader
{
public:
    explicit Reader(const QString& text) : m_text(text) {}

    Rows rows()
    {
        Rows rows;
        QStringList row;
        while (m_at < m_text.size()) {
            row.append(cell());
            if (m_at >= m_text.size())
                break;
            if (m_text[m_at] == kTab) {
                ++m_at;
                if (m_at == m_text.size())
                    row.append(QString()); // a tab before the end leaves an empty cell
                continue;
            }
            skipLineEnd();
            rows.append(row);
            row.clear();
        }
        if (!row.isEmpty())
            rows.append(row);
        return rows;
    }

private:
    bool atCellEnd() const
    {
        const QChar c = m_text[m_at];
        return c == kTab || c == kNewline || c == kReturn;
    }

    void skipLineEnd()
    {
        if (m_text[m_at] == kReturn && m_at + 1 < m_text.size() && m_text[m_at + 1] == kNewline)
            ++m_at;
        ++m_at;
    }

    QString cell()
    {
        QString cell;
        if (m_at < m_text.size() && m_text[m_at] == kQuote)
            cell = quoted();
        // Text after a closing quote (a cell such as "a"b) is taken as it stands.
        while (m_at < m_text.size() && !atCellEnd())
            cell.append(m_text[m_at++]);
        return cell;
    }

    // From the opening quote to its closing one; "" stands for one quote.
    QString quoted()
    {
        QString cell;
        ++m_at;
        while (m_at < m_text.size()) {
            const QChar c = m_text[m_at++];
            if (c == kQuote) {
                if (m_at < m_text.size() && m_text[m_at] == kQuote) {
                    cell.append(kQuote);
                    ++m_at;
                    continue;
                }
                return cell;
            }
            if (c == kReturn && m_at < m_text.size() && m_text[m_at] == kNewline)
                continue; // "\r\n" inside a cell reads as "\n"
            cell.append(c);
        }
        return cell; // no closing quote: the rest of the text is the cell
    }

    const QString& m_text;
    qsizetype m_at = 0;
};

QString tsvCell(const QString& cell)
{
    if (!cell.contains(kTab) && !cell.contains(kNewline) && !cell.contains(kReturn) &&
        !cell.contains(kQuote))
        return cell;
    QString quoted = cell;
    quoted.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + quoted + kQuote;
}

// A line break stays in its cell when a spreadsheet reads the table.
QString htmlCell(const QString& cell)
{
    QString html = cell.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    html.replace(kNewline, QStringLiteral("<br style=\"mso-data-placement:same-cell;\">"));
    return html;
}

} // namespace

Rows parse(const QString& text)
{
    return Reader(text).rows();
}

QString toTsv(const Rows& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString& cell : row)
            cells.append(tsvCell(cell));
        text += cells.join(kTab) + kNewline;
    }
    return text;
}

QString toHtml(const Rows& rows)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table>\n");
    for (int r = 0; r < rows.size(); ++r) {
        const QString tag = r == 0 ? QStringLiteral("th") : QStringLiteral("td");
        html += QStringLiteral("<tr>");
        for (const QString& cell : rows[r])
            html += QStringLiteral("<%1 style=\"white-space:pre-wrap\">%2</%1>")
                        .arg(tag, htmlCell(cell));
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table></body></html>\n");
}

} // namespace TabularText
