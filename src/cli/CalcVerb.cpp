// veltrano-cli calc: the calculation pass over a project file.
#include "cli/CliSession.h"
#include "cli/Verbs.h"
#include "core/calc/CalculationPass.h"
#include "core/calc/CategoryMatching.h"
#include "core/calc/NameCategories.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"

namespace {

// Defaults to the first active category, with both flags off.
struct CalcArguments
{
    QString path;
    QString categoryCode = ActiveCategoryCode(0);
    bool stopOnUnmatched = false;
    bool byNameCategory = false;
};

// The path must come first and must not look like an option; the flags may follow in any order. A
// --category with no value, or with a code other than the two active ones, or any unknown argument
// rejects the whole line. A repeated --category keeps the last one.
std::optional<CalcArguments> parseCalcArguments(const QStringList& args)
{
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return std::nullopt;
    CalcArguments parsed;
    parsed.path = args.first();
    const QStringList codes = {ActiveCategoryCode(0), ActiveCategoryCode(1)};
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--stop-on-unmatched"))
            parsed.stopOnUnmatched = true;
        else if (args[i] == QLatin1String("--by-name-category"))
            parsed.byNameCategory = true;
        else if (args[i] == QLatin1String("--category") && i + 1 < args.size() &&
                 codes.contains(args[i + 1]))
            parsed.categoryCode = args[++i];
        else
            return std::nullopt;
    }
    return parsed;
}

} // namespace

// Runs the pass and saves what it wrote, also after a stop; exits 1 unless it completed.
int runCalc(const QStringList& args, CliIo& io)
{
    const std::optional<CalcArguments> parsed = parseCalcArguments(args);
    if (!parsed)
        return reportFailure(io, QStringLiteral("用法: veltrano-cli calc FILE [--category "
                                                "空调风管|防排烟风管] [--stop-on-unmatched] "
                                                "[--by-name-category]"));
    CliSession session(io);
    Project* project = session.open(parsed->path);
    if (!project)
        return 1;
    // Every question the pass asks gets this fixed answer, so the command never waits for input.
    session.prompter().setAnswer(parsed->stopOnUnmatched ? Prompter::Answer::No
                                                         : Prompter::Answer::Yes);
    Document& document = session.document(*project);
    // The choice stays in the file, so that the summary groups the rows as computed.
    if (parsed->byNameCategory)
        document.setOption(Options::key(Option::mclbjs), true);
    // The second category code selects item 1; any other selects item 0.
    const int radioItem = parsed->categoryCode == ActiveCategoryCode(1) ? 1 : 0;
    const QString notice = MixedCategoryNotice(*project, radioItem);
    if (!notice.isEmpty())
        session.prompter().inform(QStringLiteral("计算"), notice);
    SilentProgress progress;
    const CalculationResult result =
        RunCalculationPass(document, parsed->categoryCode, session.prompter(), progress);
    // The project is saved whatever the outcome, and the exit code is 0 only when the pass
    // completed and the save succeeded.
    const bool saved = session.save(*project);
    return result == CalculationResult::Completed && saved ? 0 : 1;
}
