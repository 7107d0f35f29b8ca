#include "core/excel/WorkbookFileReader.h"

#include "core/excel/WorkbookReader.h"
#include "core/excel/XlsxReader.h"

#include <QFile>
#include <QFileInfo>

WorkbookFileReader::WorkbookFileReader(int columnCount) : m_columnCount(columnCount) {}

WorkbookFileReader::~WorkbookFileReader() = default;

bool WorkbookFileReader::open(const QString& path)
{
    m_biff.reset();
    m_xlsx.reset();
    QFile file(path);
    QByteArray start;
    // Only a regular file is looked into: opening a pipe waits for a writer.
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) && !file.isSequential())
        start = file.read(4);
    file.close();
    if (XlsxReader::looksLikeZip(start)) {
        m_xlsx = std::make_unique<XlsxReader>(m_columnCount);
        return m_xlsx->open(path);
    }
    m_biff = std::make_unique<WorkbookReader>(m_columnCount);
    return m_biff->open(path);
}

bool WorkbookFileReader::openData(const QByteArray& bytes)
{
    m_biff.reset();
    m_xlsx.reset();
    if (XlsxReader::looksLikeZip(bytes)) {
        m_xlsx = std::make_unique<XlsxReader>(m_columnCount);
        return m_xlsx->openData(bytes);
    }
    m_biff = std::make_unique<WorkbookReader>(m_columnCount);
    return m_biff->openData(bytes);
}

QString WorkbookFileReader::errorText() const
{
    if (m_xlsx)
        return m_xlsx->errorText();
    return m_biff ? m_biff->errorText() : QString();
}

const Workbook& WorkbookFileReader::workbook() const
{
    static const Workbook none;
    if (m_xlsx)
        return m_xlsx->workbook();
    return m_biff ? m_biff->workbook() : none;
}
