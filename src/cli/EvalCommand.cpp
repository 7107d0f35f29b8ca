/*
 * Prints EXPR read as a plain decimal number, with up to 15 significant digits, on stdout; an
 * empty EXPR prints 0 and text that is not a number gives the expression error on stderr and
 * status 1.
 */
#include "cli/Commands.h"

// Placeholder until the evaluator lands.
int runEval(const QStringList& args, CliIo& io)
{
    if (args.size() != 1) {
        io.err << "usage: veltrano-cli eval EXPR\n";
        return 2;
    }
    bool ok = false;
    const double value = args.first().isEmpty() ? 0.0 : args.first().toDouble(&ok);
    if (!args.first().isEmpty() && !ok) {
        io.err << QStringLiteral("表达式错误. “") << args.first() << QStringLiteral("”\n");
        return 1;
    }
    io.out << QString::number(value, 'g', 15) << '\n';
    return 0;
}
