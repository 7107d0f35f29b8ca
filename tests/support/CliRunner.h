#pragma once

#include "support/TestFolder.h"

#include <QByteArray>
#include <QJsonArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// veltrano-cli run as a user runs it, its state kept in a test's folder, its output and
// errors kept for the test to read.
class CliRunner
{
public:
    explicit CliRunner(const TestFolder& folder);

    // Whether veltrano-cli is built; without it a test skips.
    bool found() const;
    QString program() const { return m_program; }

    // The system's variables with XDG_STATE_HOME in the folder, for a fixture to add to.
    QProcessEnvironment environment;
    // How long one run may take, in milliseconds.
    int timeout = 60000;

    // veltrano-cli's exit code, -1 when it crashed; `input` is all its standard input.
    int run(const QStringList& args, const QByteArray& input = {});
    // The same for another program, such as pdftotext on what veltrano-cli wrote.
    int runProgram(const QString& program, const QStringList& args, const QByteArray& input = {});
    // The rows of `table` in `file`, as veltrano-cli dump gives them.
    QJsonArray dump(const QString& file, const QString& table);

    QString output;
    QString errors;

private:
    QString m_program;
};
