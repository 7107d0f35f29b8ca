#pragma once

#include <QStringList>
#include <QTextStream>
#include <optional>

// Streams of one veltrano-cli run; swappable so tests can read what a command printed.
struct CliIo
{
    QTextStream& out;
    QTextStream& err;
    QTextStream* in = nullptr;       // further lines of stdin (new passwords)
    std::optional<QString> password; // --password: answers the password prompts
};

// Each subcommand takes the arguments after its name and returns the exit status.
using CliVerb = int (*)(const QStringList& args, CliIo& io);

int runEval(const QStringList& args, CliIo& io);
int runNew(const QStringList& args, CliIo& io);
int runAdd(const QStringList& args, CliIo& io);
int runOption(const QStringList& args, CliIo& io);
int runOptions(const QStringList& args, CliIo& io);
int runCategory(const QStringList& args, CliIo& io);
int runDump(const QStringList& args, CliIo& io);
int runImport(const QStringList& args, CliIo& io);
int runPaste(const QStringList& args, CliIo& io);
int runExport(const QStringList& args, CliIo& io);
int runCalc(const QStringList& args, CliIo& io);
int runSummary(const QStringList& args, CliIo& io);
int runDistribution(const QStringList& args, CliIo& io);
int runPrint(const QStringList& args, CliIo& io);
int runChart(const QStringList& args, CliIo& io);
int runPassword(const QStringList& args, CliIo& io);
int runDelete(const QStringList& args, CliIo& io);
int runCopy(const QStringList& args, CliIo& io);
int runSort(const QStringList& args, CliIo& io);
int runReplace(const QStringList& args, CliIo& io);
int runMult(const QStringList& args, CliIo& io);
int runWho(const QStringList& args, CliIo& io);
int runProgress(const QStringList& args, CliIo& io);
