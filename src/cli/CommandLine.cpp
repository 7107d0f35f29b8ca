// Running one veltrano-cli command: the table of commands, the usage text,
// the checks every command shares.
#include "cli/CommandLine.h"

#include "cli/CliSession.h"
#include "core/Failure.h"

#include <QCoreApplication>
#include <cstring>

namespace {

// One row of the command table: the name matched against the first argument, the verb that runs it
// and the line usage() prints for it.
struct NamedCommand
{
    const char* name;
    CliVerb run;
    const char* usage;
};

// Searched in this order by runCommandLine and listed in this order by usage(). The print and
// chart rows hold nullptr, because their verbs come from DrawingVerbs through verbOf.
const NamedCommand kCommands[] = {
    {"new", runNew, "new FILE"},
    {"add", runAdd,
     "add FILE [--name T] [--spec T] [--qty EXPR] [--mult N] [--unit-mult N] [--unit T] "
     "[--location T] [--system T] [--remark T] [--code T] [--quota T]"},
    {"option", runOption, "option FILE NAME=true|false ... [--fill-progress]"},
    {"options", runOptions, "options FILE"},
    {"category", runCategory,
     "category FILE list|show CODE|import-from-library CODE|export-to-library CODE "
     "[--replace|--rename NEW] [--rebuild-library]"},
    {"delete", runDelete, "delete FILE (--rows 3,5-9 | --all)"},
    {"copy", runCopy, "copy FILE --rows 3,5-9 --to OTHER"},
    {"sort", runSort, "sort FILE ORDER   (columns of tpgcl separated by ;, such as mc;gg)"},
    {"dump", runDump, "dump FILE TABLE [filter]"},
    {"replace", runReplace, "replace FILE COLUMN TARGET [--if CONDITION] [--rows 3,5-9]"},
    {"mult", runMult, "mult FILE N [--rows 3,5-9]"},
    {"eval", runEval, "eval EXPR"},
    {"import", runImport,
     "import FILE BOOK [--sheet N|NAME] [--skip-heading] "
     "--col LETTER=name|spec|qty|unit|location|system|remark ..."},
    {"export", runExport, "export FILE TABLE OUT.xlsx|OUT.xls [--plain] [filter]"},
    {"paste", runPaste,
     "paste FILE TEXT.tsv [--col LETTER=name|spec|qty|unit|location|system|remark ...] "
     "[--heading]"},
    {"summary", runSummary, "summary FILE [--table-order] [filter]"},
    {"distribution", runDistribution,
     "distribution FILE --by location|system [--unsorted] [filter]"},
    {"calc", runCalc,
     "calc FILE [--category 空调风管|防排烟风管] [--stop-on-unmatched] [--by-name-category]"},
    {"print", nullptr, "print FILE detail|summary|bill|distribution OUT.pdf"},
    {"chart", nullptr,
     "chart FILE thickness|location|system|name|progress OUT.png|OUT.svg|OUT.pdf "
     "[--field area|insulation|weight] [--category 空调风管|防排烟风管] [filter]"},
    {"who", runWho, "who FILE   (who holds the file open, or nothing)"},
    {"progress", runProgress,
     "progress FILE on|off [--fill] | total|complete|current [--rows 3,5-9] | set --amount N "
     "[--rows 3,5-9]"},
    {"password", runPassword, "password FILE --open|--protect   (the new password on stdin)"},
};

// Status 2 for a command line that names no known command or no verb, apart from the 1 that
// reportFailure gives a command that ran and failed.
int usage(CliIo& io)
{
    io.err << "usage: veltrano-cli COMMAND [--password] ...\n"
              "  --password: the file's open password is the first line of stdin; a command that\n"
              "              changes a file with both an open and a protection password reads\n"
              "              the protection password from the second line\n";
    for (const auto& command : kCommands)
        io.err << "  veltrano-cli " << command.usage << '\n';
    io.err << "  filter: --location V --system V --name V --remark V (each repeatable)\n"
              "          --op1 and|or --op2 and|or --reverse\n";
    return 2;
}

// print and chart take their verbs from drawing, so a program started without drawing verbs finds
// nullptr here and runCommandLine shows the usage text.
CliVerb verbOf(const NamedCommand& command, const DrawingVerbs& drawing)
{
    if (std::strcmp(command.name, "print") == 0)
        return drawing.print;
    if (std::strcmp(command.name, "chart") == 0)
        return drawing.chart;
    return command.run;
}

} // namespace

// Looks only at argv[1]; with no arguments after the program name it is false.
bool isDrawingCommand(int argc, char** argv)
{
    return argc > 1 && (std::strcmp(argv[1], "chart") == 0 || std::strcmp(argv[1], "print") == 0);
}

int runCommandLine(int argc, char** argv, const DrawingVerbs& drawing)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The input stream and the password are left empty here and filled in only after every
    // argument has passed the UTF-8 check.
    CliIo io{out, err, nullptr, std::nullopt};
    // A name the program cannot spell back byte for byte would be written
    // under another name.
    for (int i = 1; i < argc; ++i) {
        // Checked on the raw bytes of argv, before QCoreApplication::arguments() has turned them
        // into QString, where a bad sequence could no longer be seen.
        if (!QUtf8StringView(argv[i]).isValidUtf8())
            return reportFailure(
                io, QStringLiteral("参数“%1”不是有效的 UTF-8 文字，请改用 UTF-8 文件名")
                        .arg(QString::fromUtf8(argv[i])));
    }
    QTextStream in(stdin);
    io.in = &in;
    // mid(1) drops the program name, so the command name is the first element.
    QStringList args = QCoreApplication::arguments().mid(1);
    // Every --password is removed, wherever it stands, before or after the command name, and one
    // line of stdin is read however many there were. For example "dump --password f.tpg tpgcl"
    // leaves dump, f.tpg and tpgcl.
    if (args.removeAll(QStringLiteral("--password")) > 0)
        io.password = in.readLine();
    if (args.isEmpty())
        return usage(io);
    const QString name = args.takeFirst();
    for (const auto& command : kCommands) {
        if (name != QLatin1String(command.name))
            continue;
        const CliVerb run = verbOf(command, drawing);
        // break, not continue: a known drawing command without its verb ends the search and falls
        // through to the usage text.
        if (!run)
            break;
        try {
            // The verb gets the arguments after the command name, and its return value is the exit
            // status.
            return run(args, io);
        } catch (const Failure& failure) { // e.g. detail rows found damaged when first read
            return reportFailure(io, failure.message());
        }
    }
    // Reached for a name that matches no row of the table.
    return usage(io);
}
