/*
 * Reads delimited text into a workbook of one sheet of text cells. openData clears the last
 * result, decodes the bytes, guesses the delimiter from the first lines and lets Parser walk the
 * text once, character by character, storing each non-empty field. Every refusal goes through
 * fail, which records the problem and its detail and empties the workbook, so a failed read leaves
 * nothing half-read; errorText turns the recorded problem into a message.
 */
#include "core/excel/CsvReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

namespace {

const QChar Quote = QLatin1Char('"');

bool startsWith(const QByteArray& bytes, const char* mark)
{
    return bytes.startsWith(QByteArray(mark));
}

bool strictUtf8(QByteArrayView bytes, QString& text)
{
    // Any malformed sequence sets hasError, so text that is not strictly UTF-8 falls through to
    // GB18030.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

// GB18030 through iconv: every GBK text is GB18030 too.
bool gb18030(const QByteArray& bytes, QString& text)
{
    iconv_t converter = iconv_open("UTF-8", "GB18030");
    if (converter == iconv_t(-1))
        return false;
    // A character of 2 bytes becomes at most 3, one of 4 at most 4.
    QByteArray out(bytes.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* to = out.data();
    size_t outLeft = size_t(out.size());
    // iconv returns -1 on an invalid or incomplete sequence; input left over also means not every
    // byte was read. Either case refuses GB18030.
    const size_t converted = iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    if (converted == size_t(-1) || inLeft != 0)
        return false;
    out.resize(out.size() - qsizetype(outLeft));
    text = QString::fromUtf8(out);
    return true;
}

// How often each candidate divides the line at pos, outside quotes; pos moves to the next line.
void countLine(QStringView text, qsizetype& pos, int (&counts)[3], const QChar (&candidates)[3])
{
    // A doubled quote toggles twice and changes nothing, so a line break inside a quoted field
    // does not end the line.
    bool quoted = false;
    for (; pos < text.size(); ++pos) {
        const QChar ch = text[pos];
        if (ch == Quote)
            quoted = !quoted;
        else if (!quoted && ch == QLatin1Char('\n')) {
            ++pos;
            return;
        }
        for (int i = 0; i < 3; ++i)
            counts[i] += !quoted && ch == candidates[i] ? 1 : 0;
    }
}

} // namespace

// Splits the text into fields and stores the non-empty ones in the sheet as it goes.
class CsvReader::Parser
{
public:
    Parser(CsvReader& reader, WorkbookSheet& sheet, QChar delimiter)
        : m_reader(reader), m_limits(reader.m_limits), m_sheet(sheet), m_delimiter(delimiter)
    {
    }

    bool parse(QStringView text)
    {
        bool quoted = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            if (quoted) {
                if (ch != Quote)
                    m_field += ch;
                else if (i + 1 < text.size() && text[i + 1] == Quote)
                    m_field += text[++i];
                else
                    quoted = false;
            } else if (ch == Quote && m_field.isEmpty()) {
                // A quote opens quoting only at the start of a field; anywhere else it is kept as
                // an ordinary character.
                quoted = true;
            } else if (ch == m_delimiter) {
                if (!endField())
                    return false;
            } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
                // CR LF ends one row, and so does a lone CR or a lone LF.
                if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                if (!endField() || !endRow())
                    return false;
            } else {
                m_field += ch;
            }
            // Checked after every character, so an over-long field fails as soon as it passes the
            // limit.
            if (m_field.size() > m_limits.textLength)
                return over(
                    QStringLiteral("文本文件中有超过%1个字符的文字!").arg(m_limits.textLength));
        }
        // The last line may go without its line break.
        if (m_column > 0 || !m_field.isEmpty())
            return endField() && endRow();
        return true;
    }

private:
    bool endField()
    {
        // m_column counts every field of the row, empty ones too, so a row of more than the column
        // limit fails even when its last fields are empty.
        if (m_column >= m_limits.columns)
            return over(QStringLiteral("文本文件的一行超过%1列!").arg(m_limits.columns));
        if (!m_field.isEmpty()) {
            // Only fields holding something count toward the cell and row limits, so trailing
            // empty lines never exceed them.
            if (++m_cells > m_limits.cells)
                return over(QStringLiteral("文本文件中的单元格超过%1个!").arg(m_limits.cells));
            if (m_row >= m_limits.rows)
                return over(QStringLiteral("文本文件超过%1行!").arg(m_limits.rows));
            WorkbookCell cell;
            cell.kind = CellKind::Text;
            cell.text = m_field;
            m_sheet.useRow(m_row);
            // Fields at or past m_columnCount still count toward the limits but are not stored.
            if (m_column < m_reader.m_columnCount)
                m_sheet.setCell(m_row, m_column, cell);
            m_field.clear();
        }
        ++m_column;
        return true;
    }

    bool endRow()
    {
        ++m_row;
        m_column = 0;
        return true;
    }

    bool over(const QString& detail) { return m_reader.fail(Problem::OverLimit, detail); }

    CsvReader& m_reader;
    const Limits& m_limits;
    WorkbookSheet& m_sheet;
    QChar m_delimiter;
    QString m_field;
    int m_row = 0;
    int m_column = 0;
    qint64 m_cells = 0;
};

CsvReader::CsvReader(int columnCount) : CsvReader(columnCount, Limits()) {}

CsvReader::CsvReader(int columnCount, const Limits& limits)
    : m_columnCount(columnCount), m_limits(limits)
{
}

// Empty while nothing has failed; otherwise a fixed refusal, with the detail on a second line when
// there is one.
QString CsvReader::errorText() const
{
    if (m_problem == Problem::None)
        return {};
    const QString refused = QStringLiteral("打开文本文件错误，请检查文件的内容后再试!");
    return m_detail.isEmpty() ? refused : refused + QLatin1Char('\n') + m_detail;
}

bool CsvReader::fail(Problem problem, const QString& detail)
{
    m_problem = problem;
    m_detail = detail;
    m_workbook = Workbook();
    return false;
}

// The size is checked before the file is read, so an oversized file is never loaded. The sheet
// takes the file name without its last suffix.
bool CsvReader::open(const QString& path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return fail(Problem::Unreadable);
    if (file.size() > m_limits.fileSize)
        return fail(Problem::OverLimit,
                    QStringLiteral("文本文件超过%1MB!").arg(m_limits.fileSize >> 20));
    return openData(file.readAll(), info.completeBaseName());
}

// State is reset first, so one reader can open several files in turn. The size check repeats for
// bytes given directly; fileSize >> 20 names the limit in MB, 512 by default.
bool CsvReader::openData(const QByteArray& bytes, const QString& sheetName)
{
    m_workbook = Workbook();
    m_problem = Problem::None;
    m_detail.clear();
    if (bytes.size() > m_limits.fileSize)
        return fail(Problem::OverLimit,
                    QStringLiteral("文本文件超过%1MB!").arg(m_limits.fileSize >> 20));
    QString text;
    if (!decode(bytes, text))
        return fail(Problem::NotText, QStringLiteral("文件不是UTF-8或GB18030编码的文本!"));
    // The sheet fills a local object and is moved into the workbook only after the whole text has
    // parsed, and finish runs only then.
    WorkbookSheet sheet(sheetName);
    Parser parser(*this, sheet, delimiter(text));
    if (!parser.parse(text))
        return false;
    sheet.finish();
    m_workbook.addSheet(std::move(sheet));
    return true;
}

// Byte order marks decide first. Without one, a NUL byte refuses the data, which also refuses
// UTF-16 without a mark, since its ASCII characters carry NULs. Strict UTF-8 is tried before
// GB18030, so text valid in both is read as UTF-8.
bool CsvReader::decode(const QByteArray& bytes, QString& text)
{
    if (startsWith(bytes, "\xEF\xBB\xBF"))
        return strictUtf8(QByteArrayView(bytes).sliced(3), text);
    for (const auto& [mark, encoding] : {std::pair{"\xFF\xFE", QStringDecoder::Utf16LE},
                                         std::pair{"\xFE\xFF", QStringDecoder::Utf16BE}}) {
        if (startsWith(bytes, mark)) {
            QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
            text = decoder.decode(QByteArrayView(bytes).sliced(2));
            return !decoder.hasError();
        }
    }
    if (bytes.contains('\0')) // no text of either encoding holds a NUL
        return false;
    return strictUtf8(bytes, text) || gb18030(bytes, text);
}

QChar CsvReader::delimiter(QStringView text)
{
    constexpr int SampledLines = 50;
    const QChar candidates[3] = {QLatin1Char('\t'), QLatin1Char(','), QLatin1Char(';')};
    QList<std::array<int, 3>> lines;
    // Up to 50 lines holding at least one candidate are sampled; lines with none are skipped.
    for (qsizetype pos = 0; pos < text.size() && lines.size() < SampledLines;) {
        int counts[3] = {0, 0, 0};
        countLine(text, pos, counts, candidates);
        if (counts[0] + counts[1] + counts[2] > 0)
            lines.append({counts[0], counts[1], counts[2]});
    }
    // The candidate found in most lines as often as in the first line wins; tab first.
    int best = 1;
    // Starting at comma with score 0 and replacing only on a higher score gives comma when no
    // candidate scores, and breaks ties toward the earlier of tab, comma and semicolon. Example:
    // the lines "a,b;c" and "d,e" score comma 2 and semicolon 1, so comma wins.
    int bestScore = 0;
    for (int i = 0; i < 3; ++i) {
        int score = 0;
        for (const auto& counts : std::as_const(lines))
            score += counts[i] > 0 && counts[i] == lines.front()[i] ? 1 : 0;
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return candidates[best];
}
