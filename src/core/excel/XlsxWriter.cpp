#include "core/excel/XlsxWriter.h"

#include "core/excel/CellText.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <xlsxwriter.h>
#include <zip.h>
#include <zlib.h>

// How hard a saved workbook is packed. libxlsxwriter asks minizip for zlib's default level (6)
// for every part of the package and has no option to ask for another. On the long, repetitive
// XML of a sheet of 100,000 rows that level takes as long as writing all the cells; level 2
// packs the same XML in well under half the time into a file about a fifth larger, which every
// reader opens alike. The call that opens each part is therefore taken here while a workbook
// is being saved on this thread, and passed on to minizip with level 2. Any other caller, or a
// caller that names a level of its own, gets minizip unchanged.
namespace {

constexpr int kPackingLevel = 2;
thread_local bool t_savingWorkbook = false;

// Marks the thread as saving a workbook for as long as it lives.
class SavingWorkbook
{
public:
    SavingWorkbook() { t_savingWorkbook = true; }
    ~SavingWorkbook() { t_savingWorkbook = false; }
    SavingWorkbook(const SavingWorkbook&) = delete;
    SavingWorkbook& operator=(const SavingWorkbook&) = delete;
};

} // namespace

// minizip's own declaration (zip.h), with its types spelled out: zipFile and the file
// information are pointers, uInt and uLong unsigned int and unsigned long.
extern "C" __attribute__((visibility("default"))) int zipOpenNewFileInZip4_64(
    void* file, const char* filename, const void* zipfi, const void* extrafield_local,
    unsigned int size_extrafield_local, const void* extrafield_global,
    unsigned int size_extrafield_global, const char* comment, int method, int level, int raw,
    int windowBits, int memLevel, int strategy, const char* password, unsigned long crcForCrypting,
    unsigned long versionMadeBy, unsigned long flagBase, int zip64)
{
    using Open = int (*)(void*, const char*, const void*, const void*, unsigned int, const void*,
                         unsigned int, const char*, int, int, int, int, int, int, const char*,
                         unsigned long, unsigned long, unsigned long, int);
    static const auto minizip = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "zipOpenNewFileInZip4_64"));
    if (!minizip)
        return -104; // ZIP_INTERNALERROR: the workbook is reported unwritten
    if (t_savingWorkbook && method == Z_DEFLATED && level == Z_DEFAULT_COMPRESSION)
        level = kPackingLevel;
    return minizip(file, filename, zipfi, extrafield_local, size_extrafield_local,
                   extrafield_global, size_extrafield_global, comment, method, level, raw,
                   windowBits, memLevel, strategy, password, crcForCrypting, versionMadeBy,
                   flagBase, zip64);
}

namespace {

// The last mebibyte of a part of the archive, where a sheet's last row and its end are.
QByteArray partTail(zip_t* archive, const char* name)
{
    constexpr qsizetype Kept = qsizetype(1) << 20;
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (!file)
        return {};
    QByteArray tail;
    char chunk[65536];
    zip_int64_t count;
    while ((count = zip_fread(file, chunk, sizeof chunk)) > 0) {
        tail.append(chunk, qsizetype(count));
        if (tail.size() > 2 * Kept)
            tail.remove(0, tail.size() - Kept);
    }
    zip_fclose(file);
    return count < 0 ? QByteArray() : tail;
}

// Excel's rules for sheet names: at most 31 characters, none of : \ / ? * [ ], unique
// without regard to letter case.
QString acceptableName(const QString& wanted, int position, const QSet<QString>& taken)
{
    QString name = leftWhole(wanted, 31);
    for (QChar& c : name) {
        if (QStringLiteral(":\\/?*[]").contains(c))
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || taken.contains(name.toLower()))
        name = QStringLiteral("Sheet%1").arg(position + 1);
    for (int n = 2; taken.contains(name.toLower()); ++n)
        name = QStringLiteral("Sheet%1_%2").arg(position + 1).arg(n);
    return name;
}

// Excel measures a column in widths of the digit "0" of its standard font (7 pixels) and
// adds 5 pixels of margin.
double characterWidth(int pixels)
{
    return std::max(0.0, (pixels - 5) / 7.0);
}

} // namespace

XlsxWriter::XlsxWriter(const QString& path)
    : m_path(path), m_tmpdir(QFile::encodeName(QDir::tempPath()))
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    m_workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
}

XlsxWriter::~XlsxWriter()
{
    if (m_workbook) // never saved: nothing is written
        lxw_workbook_free(m_workbook);
}

void XlsxWriter::insertSheet(int, const QString& name)
{
    if (!m_workbook)
        return;
    QSet<QString> taken;
    for (const Sheet& s : m_sheets)
        taken.insert(QString::fromUtf8(s.worksheet->name).toLower());
    const QByteArray utf8 = acceptableName(name, sheetCount(), taken).toUtf8();
    if (lxw_worksheet* sheet = workbook_add_worksheet(m_workbook, utf8.constData()))
        m_sheets.push_back({sheet, -1});
}

lxw_worksheet* XlsxWriter::worksheet(int sheet, int row, int column) const
{
    if (sheet < 0 || sheet >= sheetCount() || row < 0 || row >= MaxRows || column < 0 ||
        column >= MaxColumns)
        return nullptr;
    return m_sheets[sheet].worksheet;
}

bool XlsxWriter::setText(int sheet, int row, int column, const QString& text)
{
    return writeText(sheet, row, column, text, {});
}

bool XlsxWriter::setNumber(int sheet, int row, int column, double value)
{
    return writeNumber(sheet, row, column, value, {});
}

// Formats are made once for each look a workbook uses.
lxw_format* XlsxWriter::format(const CellFormat& look)
{
    if (look == CellFormat())
        return nullptr;
    const auto key = std::make_tuple(look.decimals, look.bold, look.title);
    const auto known = m_formats.find(key);
    if (known != m_formats.end())
        return known->second;
    lxw_format* made = workbook_add_format(m_workbook);
    if (look.bold || look.title)
        format_set_bold(made);
    if (look.title)
        format_set_font_size(made, 14);
    if (look.decimals != CellFormat::General) {
        const int decimals = std::clamp(look.decimals, 0, CellFormat::MaxDecimals);
        const QByteArray code = decimals == 0 ? QByteArray("0") : "0." + QByteArray(decimals, '0');
        format_set_num_format(made, code.constData());
    }
    m_formats.emplace(key, made);
    return made;
}

bool XlsxWriter::writeText(int sheet, int row, int column, const QString& text,
                           const CellFormat& look)
{
    lxw_worksheet* ws = worksheet(sheet, row, column);
    if (!ws)
        return false;
    const QByteArray utf8 = leftWhole(text, MaxTextLength).toUtf8();
    return written(sheet, row,
                   worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(column), utf8.constData(),
                                          format(look)) == LXW_NO_ERROR);
}

bool XlsxWriter::writeNumber(int sheet, int row, int column, double value, const CellFormat& look)
{
    if (!std::isfinite(value)) // no number a spreadsheet holds
        return writeText(sheet, row, column, CellText::number(value), look);
    lxw_worksheet* ws = worksheet(sheet, row, column);
    if (!ws)
        return false;
    return written(sheet, row,
                   worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(column), value,
                                          format(look)) == LXW_NO_ERROR);
}

bool XlsxWriter::written(int sheet, int row, bool ok)
{
    if (!ok)
        return false;
    m_sheets[sheet].lastRow = std::max(m_sheets[sheet].lastRow, row);
    return true;
}

// libxlsxwriter gathers a sheet's rows in a temporary file whose failed writes (a full disk) it
// does not report: a saved sheet is whole when its part ends with its last row and the end of
// the sheet.
bool XlsxWriter::sheetsAreWhole() const
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(m_path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return false;
    bool whole = true;
    for (size_t i = 0; i < m_sheets.size() && whole; ++i) {
        const QByteArray part =
            "xl/worksheets/sheet" + QByteArray::number(qsizetype(i) + 1) + ".xml";
        const QByteArray tail = partTail(archive, part.constData());
        const int lastRow = m_sheets[i].lastRow;
        whole = tail.trimmed().endsWith("</worksheet>") &&
                (lastRow < 0 || tail.contains("<row r=\"" + QByteArray::number(lastRow + 1) + '"'));
    }
    zip_discard(archive);
    return whole;
}

void XlsxWriter::setHeadingRow(int sheet, int row)
{
    lxw_worksheet* ws = worksheet(sheet, row + 1, 0);
    if (!ws)
        return;
    worksheet_freeze_panes(ws, lxw_row_t(row + 1), 0);
    worksheet_repeat_rows(ws, lxw_row_t(row), lxw_row_t(row));
}

void XlsxWriter::setColumnWidth(int sheet, int column, int pixels)
{
    if (lxw_worksheet* ws = worksheet(sheet, 0, column))
        worksheet_set_column(ws, lxw_col_t(column), lxw_col_t(column), characterWidth(pixels),
                             nullptr);
}

bool XlsxWriter::save()
{
    m_errorText.clear();
    if (!m_workbook) {
        m_errorText = QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(m_path);
        return false;
    }
    if (m_sheets.empty())
        insertSheet(0, QString());
    lxw_error error;
    {
        const SavingWorkbook saving;
        error = workbook_close(m_workbook);
    }
    m_workbook = nullptr;
    if (error == LXW_NO_ERROR && sheetsAreWhole())
        return true;
    m_errorText = QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(m_path);
    if (error != LXW_NO_ERROR)
        m_errorText += QStringLiteral("：") + QString::fromUtf8(lxw_strerror(error));
    QFile::remove(m_path);
    return false;
}
