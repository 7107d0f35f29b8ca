// Commands that create, fill, set up and show project files.
#include "cli/CliSession.h"
#include "cli/FilterOptions.h"
#include "cli/Verbs.h"
#include "core/Failure.h"
#include "core/MessageText.h"
#include "core/calc/CategoryMatching.h"
#include "core/calc/ExpressionText.h"
#include "core/calc/ProgressTracking.h"
#include "core/editing/DetailSort.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/Options.h"
#include "core/storage/Project.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Runs `change` on the opened project as one step of its document (so the
// rows it adds get their results) and saves it back.
int modifyProject(CliIo& io, const QString& path, const std::function<void(Project&)>& change)
{
    // A Failure thrown by `change` returns 1 without saving. A failed save also returns 1.
    CliSession session(io);
    Project* project = session.open(path);
    if (!project)
        return 1;
    try {
        session.document(*project).edit(QStringLiteral("修改"), [&] { change(*project); });
    } catch (const Failure& failure) {
        return reportFailure(io, failure.message());
    }
    return session.save(*project) ? 0 : 1;
}

QJsonValue jsonValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QJsonValue::Null;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
        return value.toString();
    default:
        return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toDouble());
    }
}

// JSON text of one value (QJsonObject would sort the keys; rows keep column order).
QString jsonText(const QJsonValue& value)
{
    // QJsonDocument writes only arrays and objects, so the value is wrapped in a one-element array
    // and the brackets are cut off. For example, "abc" is written as ["abc"] and becomes "abc"
    // with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

int runNew(const QStringList& args, CliIo& io)
{
    // --force is recognised only as the second argument. Any other extra argument gets the usage
    // text.
    const bool force = args.size() == 2 && args[1] == QLatin1String("--force");
    if (args.size() != 1 && !force)
        return reportFailure(io, QStringLiteral("用法: veltrano-cli new FILE [--force]"));
    if (!force && QFileInfo(args.first()).exists())
        return reportFailure(io, shortenedForMessage(args.first()) +
                                     QStringLiteral(" 文件已存在，如要覆盖请加 --force"));
    CliSession session(io);
    if (!session.workspace().prepareWorkFolder())
        return reportFailure(io, QStringLiteral("磁盘只读或锁定！"));
    Project* project = session.workspace().newProject();
    if (!project)
        return 1;
    // The prompter's file chooser returns this absolute path of FILE, so saving as writes there
    // without a dialog.
    session.prompter().setSaveTarget(QFileInfo(args.first()).absoluteFilePath());
    try {
        return session.workspace().saveProjectAs(*project) ? 0 : 1;
    } catch (const Failure& failure) {
        return reportFailure(io, failure.message());
    }
}

int runAdd(const QStringList& args, CliIo& io)
{
    using C = DetailColumn;
    static const QList<std::pair<QString, DetailColumn>> flags = {
        {QStringLiteral("--name"), C::Name},
        {QStringLiteral("--spec"), C::Size},
        {QStringLiteral("--qty"), C::Expression},
        {QStringLiteral("--mult"), C::Multiplier},
        {QStringLiteral("--unit-mult"), C::UnitMultiplier},
        {QStringLiteral("--unit"), C::Unit},
        {QStringLiteral("--location"), C::Location},
        {QStringLiteral("--system"), C::System},
        {QStringLiteral("--remark"), C::Remark},
        {QStringLiteral("--code"), C::Code},
        {QStringLiteral("--quota"), C::QuotaCode}};
    // FILE is followed by flag/value pairs, so the count must be odd. For example, "FILE --name X"
    // is 3 arguments.
    if (args.isEmpty() || args.size() % 2 == 0)
        return reportFailure(
            io,
            QStringLiteral("用法: veltrano-cli add FILE [--name T] [--spec T] [--qty EXPR] ..."));
    QList<std::pair<DetailColumn, QString>> values;
    // Unknown flags are refused before the file is opened. A repeated flag is kept twice, and its
    // later value is written last.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const auto flag = std::find_if(flags.begin(), flags.end(),
                                       [&](const auto& f) { return f.first == args[i]; });
        if (flag == flags.end())
            return reportFailure(io, QStringLiteral("未知的选项: ") + shortenedForMessage(args[i]));
        values.append({flag->second, args[i + 1]});
    }
    return modifyProject(io, args.first(), [&](Project& project) {
        Table& detail = project.detail();
        for (auto& [field, value] : values) {
            // Each value is first put through enteredValue for its column. Because this runs
            // before detail.append(), a refused quantity expression leaves no half-filled row.
            value = enteredValue(columnName(field), value).toString();
            // Refused as the entry dialog refuses it: the row would fail every calculation.
            if (field == C::Expression)
                project.evaluate(value);
        }
        detail.append();
        for (const auto& [field, value] : values)
            detail.setValue(detail.field(field), value);
        detail.post();
    });
}

int runOption(const QStringList& args, CliIo& io)
{
    if (args.size() < 2)
        return reportFailure(
            io,
            QStringLiteral("用法: veltrano-cli option FILE NAME=true|false ... [--fill-progress]"));
    QList<std::pair<Option, bool>> settings;
    bool fillProgress = false;
    // Every NAME=value is checked before the file is opened, so one bad setting changes nothing.
    // Only the exact texts "true" and "false" are accepted.
    for (const QString& arg : args.mid(1)) {
        if (arg == QLatin1String("--fill-progress")) {
            fillProgress = true;
            continue;
        }
        const QString name = arg.section(QLatin1Char('='), 0, 0);
        const QString value = arg.section(QLatin1Char('='), 1);
        const std::optional<Option> id = Options::find(name);
        if (!id)
            return reportFailure(io, Options::unknownNameText(name));
        if (value != QLatin1String("true") && value != QLatin1String("false"))
            return reportFailure(io, QStringLiteral("无效的选项设置: ") + shortenedForMessage(arg));
        settings.append({*id, value == QLatin1String("true")});
    }
    CliSession session(io);
    Project* project = session.open(args.first());
    if (!project)
        return 1;
    try {
        for (const auto& [id, on] : settings) {
            // The summary table is switched only when the mode really changes. Settings are
            // applied in argument order, so a repeated name ends with its last value.
            if (id == Option::isbfs && on != project->option(id)) {
                // The summary table follows the mode; filling the empty progress
                // table is asked, and answered by --fill-progress.
                session.prompter().setAnswer(fillProgress ? Prompter::Answer::Yes
                                                          : Prompter::Answer::No,
                                             QStringLiteral("（使用 --fill-progress 现在汇总）"));
                SilentProgress progress;
                SwitchProgressMode(session.document(*project), on, ActiveCategoryCode(0),
                                   session.prompter(), progress);
            }
            project->setOption(id, on);
        }
        // Marked modified even when every setting was already in place, so the file is always
        // saved.
        project->markModified();
    } catch (const Failure& failure) {
        return reportFailure(io, failure.message());
    }
    return session.save(*project) ? 0 : 1;
}

int runOptions(const QStringList& args, CliIo& io)
{
    if (args.size() != 1)
        return reportFailure(io, QStringLiteral("用法: veltrano-cli options FILE"));
    CliSession session(io, CliSession::Access::Read);
    Project* project = session.open(args.first());
    if (!project)
        return 1;
    // One line per option: key=true or false, a tab, then its label.
    for (const OptionDef& def : Options::all())
        io.out << def.key << '=' << (project->option(def.id) ? "true" : "false") << '\t'
               << Options::label(def) << '\n';
    return 0;
}

int runSort(const QStringList& args, CliIo& io)
{
    if (args.size() != 2)
        return reportFailure(
            io, QStringLiteral("用法: veltrano-cli sort FILE ORDER   (如 mc;gg;bz，或 master)"));
    CliSession session(io);
    Project* project = session.open(args[0]);
    if (!project)
        return 1;
    // A sort that DetailSort::apply refuses returns 1 without saving.
    if (!DetailSort::apply(*project, args[1], session.prompter()))
        return 1;
    return session.save(*project) ? 0 : 1;
}

int runDump(const QStringList& args, CliIo& io)
{
    QStringList rest = args;
    FilterOptions filter;
    // Filter options are taken out first; what remains must be FILE and TABLE.
    if (const auto error = filter.take(rest))
        return reportFailure(io, *error);
    if (rest.size() != 2)
        return reportFailure(io, QStringLiteral("用法: veltrano-cli dump FILE TABLE ") +
                                     FilterOptions::usage());
    CliSession session(io, CliSession::Access::Read);
    Table* table = openFilteredTable(session, rest[0], rest[1], filter);
    if (!table)
        return 1;
    // The JSON is built by hand: an array of objects, one per view row, with the columns as keys
    // in column order. An empty view prints "[]".
    io.out << '[';
    for (int r = 0; r < table->viewSize(); ++r) {
        io.out << (r ? ",\n  {" : "\n  {");
        for (int c = 0; c < table->columnCount(); ++c) {
            QVariant value;
            // A cell whose value fails is reported and left invalid, so it is written as null. The
            // dump goes on and still returns 0.
            try {
                value = table->rowValue(table->viewRow(r), c);
            } catch (const Failure& failure) {
                reportFailure(io, failure.message());
            }
            io.out << (c ? ", " : "") << jsonText(table->column(c).name) << ": "
                   << jsonText(jsonValue(value));
        }
        io.out << '}';
    }
    io.out << (table->viewSize() ? "\n]\n" : "]\n");
    return 0;
}
