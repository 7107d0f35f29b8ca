#include "cli/StderrPrompter.h"
#include "cli/Verbs.h"

#include "core/Failure.h"
#include "core/calc/ExpressionEvaluator.h"
#include "core/calc/NumberText.h"

// veltrano-cli eval EXPR: the value, or the evaluator's message on stderr and status 1.
int runEval(const QStringList& args, CliIo& io)
{
    if (args.size() != 1) {
        io.err << "usage: veltrano-cli eval EXPR\n";
        return 2;
    }
    try {
        ExpressionEvaluator evaluator;
        io.out << formatNumber(evaluator.EvaluateExpression(args.first())) << '\n';
        return 0;
    } catch (const Failure& failure) {
        io.err << readableMessage(failure.message()) << '\n';
        return 1;
    }
}
