#include "cli/Commands.h"

#include <QCoreApplication>
#include <cstdio>
#include <utility>

namespace {

struct NamedCommand
{
    const char* name;
    CliCommand run;
    const char* usage;
};

const NamedCommand kCommands[] = {
    {"new", runNew, "new FILE"},
    {"add", runAdd,
     "add FILE [--name T] [--spec T] [--qty EXPR] [--mult N] [--unit-mult N] [--unit T] "
     "[--location T] [--system T] [--remark T] [--code T] [--quota T]"},
    {"option", runOption, "option FILE NAME=true|false ..."},
    {"dump", runDump, "dump FILE TABLE"},
    {"eval", runEval, "eval EXPR"},
    {"import", runImport, "import FILE BOOK [--sheet N|NAME] --col LETTER=name|spec|qty|unit ..."},
    {"export", runExport, "export FILE TABLE OUT.xlsx|OUT.xls"},
    {"summary", runSummary, "summary FILE [--table-order]"},
    {"distribution", runDistribution, "distribution FILE --by location|system [--unsorted]"},
    {"calc", runCalc, "calc FILE [--category 空调风管|防排烟风管] [--stop-on-unmatched]"},
};

int usage(CliIo& io)
{
    io.err << "usage: veltrano-cli COMMAND ...\n";
    for (const auto& command : kCommands)
        io.err << "  veltrano-cli " << command.usage << '\n';
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    CliIo io{out, err};
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(io);
    const QString name = args.takeFirst();
    for (const auto& command : kCommands) {
        if (name == QLatin1String(command.name))
            return command.run(args, io);
    }
    return usage(io);
}
