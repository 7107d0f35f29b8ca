#include "ExcelFixtures.h"

#include "core/excel/GObjectPtr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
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
    const bool finished = process.waitForFinished(120000);
    const QByteArray output = process.readAllStandardOutput();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "workbooks.py " << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
    }
    return output;
}

const QTemporaryDir& generatedFolder()
{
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
    return generatedFolder().filePath(name);
}

QByteArray bytes(const QString& name)
{
    QFile file(path(name));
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
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(gsf_output_size(sink.get())));
}

QJsonArray readWithXlrd(const QString& workbookPath)
{
    const QByteArray json = runScript({QStringLiteral("dump"), workbookPath});
    return QJsonDocument::fromJson(json).array();
}

} // namespace ExcelFixtures
