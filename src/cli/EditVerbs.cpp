// Commands that change detail rows in bulk: delete, copy, replace, multiplier.
#include "cli/CliSession.h"
#include "cli/Verbs.h"
#include "core/Failure.h"
#include "core/editing/BatchChanges.h"
#include "core/editing/RowClipboard.h"
#include "core/editing/RowCommands.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"

#include <QHash>
#include <optional>

namespace {

// "3,5-9": row numbers in the table's order, 1-based, as keys in that order.
// The rows themselves are not read for it.
std::optional<QList<qint64>> rowsOf(const QString& spec, Project& project, CliIo& io)
{
    // Only the keys in the table's order are needed: row number n is order[n - 1].
    const QList<qint64> order = project.detailKeys();
    QList<qint64> keys;
    const qsizetype count = order.size();
    // SkipEmptyParts drops the empty pieces of "3,,5" or of a trailing comma.
    for (const QString& part : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool okFirst = false, okLast = true;
        // For "5-9" the part before the first dash gives 5. okLast starts true, so a single number
        // such as "7" passes with last equal to first.
        const int first = part.section(QLatin1Char('-'), 0, 0).trimmed().toInt(&okFirst);
        int last = first;
        if (part.contains(QLatin1Char('-')))
            last = part.section(QLatin1Char('-'), 1).trimmed().toInt(&okLast);
        // Refuses 0, a reversed range such as "9-5", and "-3", whose empty first part fails toInt.
        if (!okFirst || !okLast || first < 1 || last < first) {
            reportFailure(io, QStringLiteral("无效的行号: ") + part);
            return std::nullopt;
        }
        // With 8 rows, "5-9" stops here with last 9 and count 8, before any key is taken.
        if (last > count) {
            reportFailure(io,
                          QStringLiteral("行号 %1 超出范围(共 %2 条记录)").arg(last).arg(count));
            return std::nullopt;
        }
        // For "5-9", mid(4, 5) takes five keys. Keys are not made unique: "3,3" or "3-5,4" gives
        // the same key twice.
        keys.append(order.mid(first - 1, last - first + 1));
    }
    // Each accepted part adds at least one key, so this is empty only when the spec has no parts
    // at all, such as "" or ",".
    if (keys.isEmpty())
        reportFailure(io, QStringLiteral("没有指定行号"));
    return keys.isEmpty() ? std::nullopt : std::optional(keys);
}

// The value is the argument right after the first occurrence of name, whatever it looks like;
// empty when name is absent or is the last argument.
QString optionValue(const QStringList& args, const QString& name)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

// Positional arguments and the values of the named options, in any order.
struct Arguments
{
    QStringList positional;
    QHash<QString, QString> options;
};

// Returns nullopt when a named option is the last argument or appears twice. The next argument is
// taken as the value even if it begins with "--", so "--if --rows" makes "--rows" the condition.
// Arguments that are not names, unknown flags among them, become positional.
std::optional<Arguments> parseArguments(const QStringList& args, const QStringList& names)
{
    Arguments parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (names.contains(args[i])) {
            if (i + 1 >= args.size() || parsed.options.contains(args[i]))
                return std::nullopt;
            parsed.options.insert(args[i], args[i + 1]);
            ++i;
        } else {
            parsed.positional.append(args[i]);
        }
    }
    return parsed;
}

} // namespace

int runDelete(const QStringList& args, CliIo& io)
{
    // Only two shapes are accepted: FILE --all, or FILE --rows SPEC, with the flag in second
    // place.
    const bool all = args.size() == 2 && args[1] == QLatin1String("--all");
    const bool rows = args.size() == 3 && args[1] == QLatin1String("--rows");
    if (!all && !rows)
        return reportFailure(
            io, QStringLiteral("用法: veltrano-cli delete FILE (--rows 3,5-9 | --all)"));
    CliSession session(io);
    Project* project = session.open(args[0]);
    if (!project)
        return 1;
    try {
        Document& document = session.document(*project);
        if (all) {
            // --all records one command built from the whole detail table, without reading any row
            // numbers.
            document.record(RowCommands::deleteView(project->detail()));
        } else {
            // rowsOf has already printed its message, so only the status is returned.
            const auto keys = rowsOf(args[2], *project, io);
            if (!keys)
                return 1;
            document.deleteDetailRows(*keys, QStringLiteral("删除"));
        }
    } catch (const Failure& failure) {
        return reportFailure(io, failure.message());
    }
    // Reached only when the change was made; save prints its own failure and refuses a protected
    // document without the protection password.
    return session.save(*project) ? 0 : 1;
}

int runCopy(const QStringList& args, CliIo& io)
{
    const QString spec = optionValue(args, QStringLiteral("--rows"));
    const QString target = optionValue(args, QStringLiteral("--to"));
    // Exactly five arguments, with args[0] opened as FILE, so the two options may stand in either
    // order after it.
    if (args.size() != 5 || spec.isEmpty() || target.isEmpty())
        return reportFailure(
            io, QStringLiteral("用法: veltrano-cli copy FILE --rows 3,5-9 --to OTHER"));
    CliSession session(io);
    Project* source = session.open(args[0]);
    if (!source)
        return 1;
    // The rows are copied out of the source before the target is opened; both projects stay open
    // in the same session.
    RowClipboard clipboard;
    const auto keys = rowsOf(spec, *source, io);
    if (!keys)
        return 1;
    try {
        clipboard.copy(*source, *keys);
    } catch (const Failure& failure) {
        return reportFailure(io, failure.message());
    }
    // Only the target is written back; the source is opened and read but never saved.
    Project* other = session.open(target);
    if (!other)
        return 1;
    try {
        session.document(*other).record(clipboard.paste(*other));
    } catch (const Failure& failure) {
        return reportFailure(io, failure.message());
    }
    return session.save(*other) ? 0 : 1;
}

int runReplace(const QStringList& args, CliIo& io)
{
    const auto parsed = parseArguments(args, {QStringLiteral("--if"), QStringLiteral("--rows")});
    if (!parsed || parsed->positional.size() != 3)
        return reportFailure(io, QStringLiteral("用法: veltrano-cli replace FILE COLUMN TARGET "
                                                "[--if CONDITION] [--rows 3,5-9]"));
    const QString& target = parsed->positional[2];
    // Keeps an absent --if apart from an --if given with an empty value, which the next check
    // refuses.
    const std::optional<QString> condition =
        parsed->options.contains(QStringLiteral("--if"))
            ? std::optional(parsed->options.value(QStringLiteral("--if")))
            : std::nullopt;
    // Refused before the file is opened, so nothing is read or written.
    if (condition && (condition->isEmpty() || *condition == target))
        return reportFailure(io, QStringLiteral("修改条件为空或与修改内容相同，没有修改任何记录"));
    CliSession session(io);
    Project* project = session.open(parsed->positional[0]);
    if (!project)
        return 1;
    Table& detail = project->detail();
    // A negative field means the column may not be changed in bulk; the message lists the ones
    // that may.
    const int field = BatchChanges::editableField(detail, parsed->positional[1]);
    if (field < 0)
        return reportFailure(io, QStringLiteral("不能批量修改的字段: ") + parsed->positional[1] +
                                     QStringLiteral("(可用: 名称 规格 数量表达式 倍数 所在位置 "
                                                    "所在系统 备注)"));
    QList<qint64> rows;
    if (parsed->options.contains(QStringLiteral("--rows"))) {
        const auto keys = rowsOf(parsed->options.value(QStringLiteral("--rows")), *project, io);
        if (!keys)
            return 1;
        rows = *keys;
    } else {
        // Without --rows the rows come from BatchChanges::rowsToChange given an empty selection.
        rows = BatchChanges::rowsToChange(detail, {}, 1);
    }
    try {
        const int count = BatchChanges::replace(session.document(*project), rows, field, target,
                                                condition.value_or(QString()));
        // The count goes to the prompter, so it is printed on stderr, not stdout.
        session.prompter().plain(QStringLiteral("共进行了 ") + QString::number(count) +
                                 QStringLiteral(" 处更改!"));
    } catch (const Failure& failure) {
        return reportFailure(io, failure.message());
    }
    return session.save(*project) ? 0 : 1;
}

int runMult(const QStringList& args, CliIo& io)
{
    const auto parsed = parseArguments(args, {QStringLiteral("--rows")});
    if (!parsed || parsed->positional.size() != 2)
        return reportFailure(io, QStringLiteral("用法: veltrano-cli mult FILE N [--rows 3,5-9]"));
    CliSession session(io);
    Project* project = session.open(parsed->positional[0]);
    if (!project)
        return 1;
    // Stays empty without --rows, and the empty list is what runMultiplier receives.
    QList<qint64> rows;
    if (parsed->options.contains(QStringLiteral("--rows"))) {
        const auto keys = rowsOf(parsed->options.value(QStringLiteral("--rows")), *project, io);
        if (!keys)
            return 1;
        rows = *keys;
    }
    try {
        // N is set as the prompter's input before runMultiplier, which reads the multiplier
        // through that prompter.
        session.prompter().setInput(parsed->positional[1]);
        switch (BatchChanges::runMultiplier(session.document(*project), session.prompter(), rows)) {
        case BatchChanges::Outcome::Done:
            break;
        case BatchChanges::Outcome::Cancelled:
            return reportFailure(io, QStringLiteral("没有给出工程量倍数"));
        case BatchChanges::Outcome::Refused:
            // Refused prints nothing here, unlike Cancelled, which gets its own message.
            return 1;
        }
    } catch (const Failure& failure) {
        return reportFailure(io, failure.message());
    }
    return session.save(*project) ? 0 : 1;
}
