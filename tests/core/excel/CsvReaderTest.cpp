/*
 * Checks CsvReader, which reads delimited text bytes into a workbook of one sheet named by the
 * caller. It also checks that WorkbookFileReader sends text files to it by their suffix. rowsOf
 * and read turn the first sheet into rows of plain strings, so a case can compare the whole grid
 * at once. Covered are the detection of encoding and delimiter, quoting as RFC 4180 writes it,
 * refusal at configurable limits with the reason in the message, and sparse storage of blank
 * fields and lines.
 */
#include "core/excel/CsvReader.h"
#include "core/excel/WorkbookFileReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Problem = CsvReader::Problem;

// The first line of every refusal message; the specific reason follows after a newline.
const QString Refused = QStringLiteral("打开文本文件错误，请检查文件的内容后再试!");

// The cells of the first sheet as rows of plain texts, up to its last used row.
QList<QStringList> rowsOf(const Workbook& book, int columns = 4)
{
    QList<QStringList> rows;
    // Rows run to lastUsedRow and always have columns entries, so unused trailing columns show up
    // as empty strings, as the fourth column of Bill does.
    for (int r = 0; r <= book.lastUsedRow(0); ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row.append(book.plainText(0, r, c));
        rows.append(row);
    }
    return rows;
}

QList<QStringList> read(const QByteArray& bytes)
{
    CsvReader reader;
    // EXPECT rather than ASSERT: a failed open is reported, and the rows are still returned so the
    // comparison fails too.
    EXPECT_TRUE(reader.openData(bytes, QStringLiteral("清单"))) << reader.errorText().toStdString();
    return rowsOf(reader.workbook());
}

const QList<QStringList> Bill = {
    {QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("数量"), QString()},
    {QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("(5+6)*8"), QString()},
};

// "名称,规格,数量" and a row, in GBK: 名 C3FB 称 B3C6 规 B9E6 格 B8F1 数 CAFD 量 C1BF 风 B7E7 管
// B9DC.
const QByteArray BillInGbk = "\xC3\xFB\xB3\xC6,\xB9\xE6\xB8\xF1,\xCA\xFD\xC1\xBF\r\n"
                             "\xB7\xE7\xB9\xDC,1000*630,(5+6)*8\r\n";

TEST(CsvReader, ReadsUtf8WithOrWithoutItsMarkAndGbk)
{
    const QString text = QStringLiteral("名称,规格,数量\n风管,1000*630,(5+6)*8\n");
    const QByteArray utf8 = text.toUtf8();
    struct Case
    {
        const char* encoding;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
        {"GBK", BillInGbk},
        {"UTF-16 with its mark",
         QByteArray("\xFF\xFE", 2) +
             QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        // Only the first two rows are compared.
        EXPECT_EQ(read(c.bytes).mid(0, 2), Bill);
    }
    CsvReader reader;
    ASSERT_TRUE(reader.openData(BillInGbk, QStringLiteral("清单")));
    // The sheet takes the name passed to openData.
    EXPECT_EQ(reader.workbook().sheetNames(), QStringList{QStringLiteral("清单")});
}

TEST(CsvReader, TellsTheDelimiterFromTheFirstLines)
{
    struct Case
    {
        const char* text;
        char delimiter;
    };
    static const Case cases[] = {
        {"a\tb\tc\n1\t2\t3\n", '\t'},
        {"a,b,c\n1,2,3\n", ','},
        {"a;b;c\n1;2;3\n", ';'},
        {"name\tsize, with comma\n1\t2,5\n", '\t'}, // commas inside the fields of a tab file
        {"\"a,b\";c\n\"1,2\";3\n", ';'},            // quoted delimiters do not count
        {"one column\nonly\n", ','},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvReader::delimiter(QString::fromUtf8(c.text)), QLatin1Char(c.delimiter))
            << c.text;
}

TEST(CsvReader, ReadsQuotedFieldsTheWayRfc4180WritesThem)
{
    const QByteArray text = "名称,备注,数量\r\n"
                            "\"风管, 镀锌\",\"说 \"\"甲\"\"\",3\r\n"
                            "\"两\r\n行\",,\"\"\r\n"
                            "\n"
                            "末行,无换行,5";
    // A doubled quote becomes one quote, and CR LF inside quotes stays in the field. "" is an
    // empty field, a blank line is a row of empty cells, and a last line without a newline is
    // still read.
    EXPECT_EQ(
        read(text),
        (QList<QStringList>{
            {QStringLiteral("名称"), QStringLiteral("备注"), QStringLiteral("数量"), {}},
            {QStringLiteral("风管, 镀锌"), QStringLiteral("说 \"甲\""), QStringLiteral("3"), {}},
            {QStringLiteral("两\r\n行"), {}, {}, {}},
            {{}, {}, {}, {}},
            {QStringLiteral("末行"), QStringLiteral("无换行"), QStringLiteral("5"), {}},
        }));
}

TEST(CsvReader, RefusesBinaryFilesAndFilesOverALimit)
{
    // The limits are small, and each refusal case passes exactly one of them: six columns against
    // 5, nine cells against 8, four rows against 3, and an unclosed quote whose text runs past 10
    // characters.
    CsvReader::Limits limits;
    limits.textLength = 10;
    limits.columns = 5;
    limits.cells = 8;
    limits.rows = 3;
    struct Case
    {
        const char* shape;
        QByteArray bytes;
        QString named;
    };
    const Case cases[] = {
        {"binary", QByteArray("PK\x03\x04\0\0\x14", 7),
         QStringLiteral("文件不是UTF-8或GB18030编码的文本!")},
        {"a quote never closed", "a,\"bcdefghijklmnop",
         QStringLiteral("文本文件中有超过10个字符的文字!")},
        {"a long line", "a,b,c,d,e,f", QStringLiteral("文本文件的一行超过5列!")},
        {"many cells", "a,b,c\nd,e,f\ng,h,i", QStringLiteral("文本文件中的单元格超过8个!")},
        {"many rows", "a\nb\nc\nd", QStringLiteral("文本文件超过3行!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        CsvReader reader(11, limits);
        EXPECT_FALSE(reader.openData(c.bytes, QStringLiteral("x")));
        EXPECT_EQ(reader.errorText(), Refused + QLatin1Char('\n') + c.named);
        // A refused file leaves the workbook with no sheet at all.
        EXPECT_EQ(reader.workbook().sheetCount(), 0);
    }
    // Up to each limit is read.
    CsvReader reader(11, limits);
    // Exactly at the limits: a 10-character text, a line of five columns, and three lines are all
    // read, and the fifth column of the second line holds "e".
    EXPECT_TRUE(reader.openData("abcdefghij,b\n,,,,e\nf", QStringLiteral("x")));
    EXPECT_EQ(reader.workbook().plainText(0, 1, 4), QStringLiteral("e"));
}

// A million empty separators cost no cell; a million empty lines no row of the sheet.
TEST(CsvReader, BlankFieldsAndLinesTakeNoCells)
{
    CsvReader reader;
    // One "a", 16000 commas and a million newlines still give one used row and one used column, so
    // blank fields and blank lines are not stored.
    ASSERT_TRUE(reader.openData("a" + QByteArray(16000, ',') + "\n" + QByteArray(1000000, '\n'),
                                QStringLiteral("x")));
    EXPECT_EQ(reader.workbook().lastUsedRow(0), 0);
    EXPECT_EQ(reader.workbook().sheet(0).columnsUsed(), 1);
}

TEST(CsvReader, TheFileReaderTakesTextFilesByTheirNames)
{
    QTemporaryDir folder;
    // The same GBK bytes go under a lower-case, an upper-case and another suffix. Each sheet is
    // named after the file name without its suffix.
    for (const char* name : {"清单.csv", "清单.TSV", "清单.txt"}) {
        const QString path = folder.filePath(QString::fromUtf8(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(BillInGbk);
        file.close();
        WorkbookFileReader reader(11);
        ASSERT_TRUE(reader.open(path)) << name;
        EXPECT_EQ(reader.workbook().sheetNames(), QStringList{QStringLiteral("清单")});
        EXPECT_EQ(rowsOf(reader.workbook()).mid(0, 2), Bill);
    }
    // The same bytes under another name are no workbook.
    WorkbookFileReader reader(11);
    // The suffix picks the reader, so the same bytes named .xls are not read as text.
    EXPECT_FALSE(reader.openData(BillInGbk, QStringLiteral("清单.xls")));
}

} // namespace
