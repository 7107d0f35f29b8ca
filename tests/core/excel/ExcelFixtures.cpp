/*
 * Supplies test workbooks made by an outside Python script, the script's own readings of
 * workbooks, a libgsf wrapper that puts a raw stream into a compound file, and a converter that
 * puts a Workbook into the same JSON cell form as those readings. The first call to path runs the
 * script's make command once per process, into a temporary folder. Each reading runs the script
 * again and parses its standard output as JSON. When the script fails, the test gets a non-fatal
 * failure, but the output is still returned and parsed.
 */
#include "ExcelFixtures.h"

#include "core/excel/GObjectPtr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gtest/gtest.h>

namespace {

// Debian's interpreter, which has python3-xlwt and python3-xlrd.
const QString Python = QStringLiteral("/usr/bin/python3");

QString script()
{
    // A folder set in the environment wins; otherwise the path is worked out from this source
    // file's own location.
    QString folder = qEnvironmentVariable("VELTRANO_FIXTURES");
    if (folder.isEmpty()) // run by hand rather than by ctest
        folder =
            QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../fixtures");
    return folder + QStringLiteral("/excel/workbooks.py");
}

QByteArray runScript(const QStringList& arguments)
{
    QProcess process;
    process.start(Python, QStringList{script()} + arguments);
    // Waits up to 600000 ms, ten minutes. A timeout, a crash or a nonzero exit code each count as
    // failure.
    const bool finished = process.waitForFinished(600000);
    const QByteArray output = process.readAllStandardOutput();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "workbooks.py " << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
    }
    // Standard output is returned even after a failure, so callers go on with whatever the script
    // printed.
    return output;
}

const QTemporaryDir& generatedFolder()
{
    // Function-local statics are set up once, on the first call. The lambda runs make into the
    // folder a single time, and QTemporaryDir deletes the folder when the program ends.
    static const QTemporaryDir folder;
    static const bool made = [] {
        runScript({QStringLiteral("make"), folder.path()});
        return true;
    }();
    Q_UNUSED(made);
    return folder;
}

} // namespace

namespace ExcelFixtures {

QString path(const QString& name)
{
    // Only joins the name to the folder; the file is not checked for.
    return generatedFolder().filePath(name);
}

QByteArray bytes(const QString& name)
{
    QFile file(path(name));
    // A failed open is reported without stopping the test, and readAll is still called.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QByteArray compoundFile(const QByteArray& stream, const char* streamName)
{
    GObjectPtr<GsfOutput> sink(gsf_output_memory_new());
    {
        GObjectPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
        GObjectPtr<GsfOutput> child(gsf_outfile_new_child(ole.get(), streamName, false));
        gsf_output_write(child.get(), size_t(stream.size()),
                         reinterpret_cast<const guint8*>(stream.constData()));
        gsf_output_close(child.get());
        gsf_output_close(GSF_OUTPUT(ole.get())); // closes the sink as well
    }
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    // The length comes from gsf_output_size, not from the buffer.
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(gsf_output_size(sink.get())));
}

QJsonArray readWithXlrd(const QString& workbookPath)
{
    const QByteArray json = runScript({QStringLiteral("dump"), workbookPath});
    return QJsonDocument::fromJson(json).array();
}

QJsonArray readWithOpenpyxl(const QString& workbookPath)
{
    // Runs the same dump command as readWithXlrd.
    return readWithXlrd(workbookPath); // the script picks the reader by the file's suffix
}

QJsonObject layoutWithOpenpyxl(const QString& workbookPath)
{
    return QJsonDocument::fromJson(runScript({QStringLiteral("layout"), workbookPath})).object();
}

QJsonArray cellsOf(const Workbook& book)
{
    QJsonArray sheets;
    for (int s = 0; s < book.sheetCount(); ++s) {
        QJsonArray cells;
        for (int r = 0; r <= book.lastUsedRow(s); ++r) {
            // Each sheet is walked up to its last used row and its used columns.
            for (int c = 0; c < book.sheet(s).columnsUsed(); ++c) {
                const WorkbookCell cell = book.cell(s, r, c);
                switch (cell.kind) {
                case CellKind::Text:
                    // Empty texts and Empty cells are left out, so the array lists only cells with
                    // content. Booleans and error codes are written as integers, for example [2,
                    // 0, "boolean", 1].
                    if (!cell.text.isEmpty())
                        cells.append(QJsonArray{r, c, QStringLiteral("text"), cell.text});
                    break;
                case CellKind::Number:
                    cells.append(QJsonArray{r, c, QStringLiteral("number"), cell.number});
                    break;
                case CellKind::Boolean:
                    cells.append(QJsonArray{r, c, QStringLiteral("boolean"), int(cell.boolean)});
                    break;
                case CellKind::Error:
                    cells.append(QJsonArray{r, c, QStringLiteral("error"), int(cell.errorCode)});
                    break;
                case CellKind::Empty:
                    break;
                }
            }
        }
        sheets.append(QJsonObject{{QStringLiteral("name"), book.sheet(s).name()},
                                  {QStringLiteral("cells"), cells}});
    }
    return sheets;
}

std::vector<std::string> cellTexts(const QJsonArray& cells)
{
    std::vector<std::string> texts;
    for (const QJsonValue& cell : cells)
        texts.push_back(QJsonDocument(cell.toArray()).toJson(QJsonDocument::Compact).toStdString());
    return texts;
}

} // namespace ExcelFixtures
