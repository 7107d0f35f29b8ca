/*
 * Picks one reader per open call and keeps only that one. reset drops the previous reader; then
 * the name's suffix chooses CSV, the first bytes tell a zip from anything else, and the zip's
 * content chooses ODS or XLSX. errorText and workbook ask whichever reader is held, so they
 * describe only the last open.
 */
#include "core/excel/WorkbookFileReader.h"

#include "core/excel/CsvReader.h"
#include "core/excel/OdsReader.h"
#include "core/excel/WorkbookReader.h"
#include "core/excel/XlsxReader.h"

#include <QFile>
#include <QFileInfo>

WorkbookFileReader::WorkbookFileReader(int columnCount) : m_columnCount(columnCount) {}

WorkbookFileReader::~WorkbookFileReader() = default;

bool WorkbookFileReader::isTextFileName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("csv") || suffix == QLatin1String("tsv") ||
           suffix == QLatin1String("txt");
}

void WorkbookFileReader::reset()
{
    m_biff.reset();
    m_xlsx.reset();
    m_ods.reset();
    m_csv.reset();
}

bool WorkbookFileReader::open(const QString& path)
{
    // Every open starts with no reader, so errorText and workbook never report on an earlier file.
    reset();
    if (isTextFileName(path)) {
        m_csv = std::make_unique<CsvReader>(m_columnCount);
        return m_csv->open(path);
    }
    QFile file(path);
    QByteArray start;
    // Only a regular file is looked into: opening a pipe waits for a writer.
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) && !file.isSequential())
        start = file.read(4);
    if (XlsxReader::looksLikeZip(start)) {
        // The whole file is read from its start into memory and handled as a zip.
        file.seek(0);
        return openZip(file.readAll());
    }
    // Anything that is not a zip, including a file shorter than the four start bytes, goes to the
    // Excel 97-2003 reader, which opens the path itself.
    file.close();
    m_biff = std::make_unique<WorkbookReader>(m_columnCount);
    return m_biff->open(path);
}

bool WorkbookFileReader::openData(const QByteArray& bytes, const QString& name)
{
    reset();
    if (isTextFileName(name)) {
        m_csv = std::make_unique<CsvReader>(m_columnCount);
        // A text file's sheet is named after the file name without its last suffix.
        return m_csv->openData(bytes, QFileInfo(name).completeBaseName());
    }
    if (XlsxReader::looksLikeZip(bytes))
        return openZip(bytes);
    m_biff = std::make_unique<WorkbookReader>(m_columnCount);
    return m_biff->openData(bytes);
}

bool WorkbookFileReader::openZip(const QByteArray& bytes)
{
    if (OdsReader::isOds(bytes)) {
        m_ods = std::make_unique<OdsReader>(m_columnCount);
        return m_ods->openData(bytes);
    }
    m_xlsx = std::make_unique<XlsxReader>(m_columnCount);
    return m_xlsx->openData(bytes);
}

QString WorkbookFileReader::errorText() const
{
    if (m_xlsx)
        return m_xlsx->errorText();
    if (m_ods)
        return m_ods->errorText();
    if (m_csv)
        return m_csv->errorText();
    return m_biff ? m_biff->errorText() : QString();
}

const Workbook& WorkbookFileReader::workbook() const
{
    static const Workbook none;
    if (m_xlsx)
        return m_xlsx->workbook();
    if (m_ods)
        return m_ods->workbook();
    if (m_csv)
        return m_csv->workbook();
    // Before any open, the static empty workbook is returned.
    return m_biff ? m_biff->workbook() : none;
}
