/*
 * Runs veltrano-cli, or any other program, as a child process with a given environment, in which
 * XDG_STATE_HOME points into the test's folder. Each run feeds the given standard input, waits up
 * to `timeout`, and leaves the standard output and the errors in `output` and `errors` for the
 * test to read. dump is a run of the dump command with its output parsed as JSON.
 */
#include "support/CliRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

CliRunner::CliRunner(const TestFolder& folder)
    : environment(QProcessEnvironment::systemEnvironment()),
      m_program(QDir(binaryFolder()).filePath(QStringLiteral("veltrano-cli")))
{
    environment.insert(QStringLiteral("XDG_STATE_HOME"), folder.file(QStringLiteral("state")));
}

bool CliRunner::found() const
{
    return QFileInfo::exists(m_program);
}

int CliRunner::run(const QStringList& args, const QByteArray& input)
{
    return runProgram(m_program, args, input);
}

int CliRunner::runProgram(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    process.write(input);
    // A run that reads its standard input gets the end of it rather than waiting.
    process.closeWriteChannel();
    // A run that times out is only recorded as a failure, with its command line. Its output is
    // still read and its code still returned.
    EXPECT_TRUE(process.waitForFinished(timeout)) << args.join(QLatin1Char(' ')).toStdString();
    output = QString::fromUtf8(process.readAllStandardOutput());
    errors = QString::fromUtf8(process.readAllStandardError());
    // A crash's signal number must not pass for an exit code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QJsonArray CliRunner::dump(const QString& file, const QString& table)
{
    EXPECT_EQ(run({QStringLiteral("dump"), file, table}), 0) << errors.toStdString();
    // Output that does not parse as a JSON array yields an empty array.
    return QJsonDocument::fromJson(output.toUtf8()).array();
}
