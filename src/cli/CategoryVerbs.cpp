// Commands on a project's categories and the user's category template library.
#include "cli/CliSession.h"
#include "cli/Verbs.h"
#include "core/Failure.h"
#include "core/calc/CategoryEditing.h"
#include "core/storage/CategoryLibrary.h"
#include "core/storage/Columns.h"
#include "core/storage/Project.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kUsage = QStringLiteral(
    "用法: veltrano-cli category FILE list|show CODE|import-from-library CODE|export-to-library "
    "CODE [--replace|--rename NEW] [--rebuild-library]");

// QJsonDocument holds only arrays and objects, so the value is wrapped in a one-element array and
// the brackets stripped: "[3]" gives "3". Types other than string, bool or none become numbers, or
// null when null.
QString jsonText(const QVariant& value)
{
    QJsonValue json;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        json = QJsonValue::Null;
        break;
    case QMetaType::QString:
        json = value.toString();
        break;
    case QMetaType::Bool:
        json = value.toBool();
        break;
    default:
        json = value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toDouble());
    }
    const QByteArray array = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Pairs column names with values up to the shorter of the two, producing e.g. {"代号": "A1", "名称":
// "x"}.
QString jsonObject(const Table& table, const QList<QVariant>& values)
{
    QStringList fields;
    for (int c = 0; c < values.size() && c < table.columnCount(); ++c)
        fields.append(jsonText(table.column(c).name) + QStringLiteral(": ") + jsonText(values[c]));
    return QLatin1Char('{') + fields.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Filtering is switched off so every category is listed, one per line, as code, name, material
// kind and trade separated by tabs.
void list(Project& project, CliIo& io)
{
    Table& categories = project.categories();
    categories.setFiltered(false);
    using C = CategoryColumn;
    const int columns[] = {categories.field(C::Code), categories.field(C::Name),
                           categories.field(C::MaterialKind), categories.field(C::Trade)};
    for (int i = 0; i < categories.viewSize(); ++i) {
        const Row& row = categories.viewRow(i);
        QStringList texts;
        for (int column : columns)
            texts.append(row.values[column].toString());
        io.out << texts.join(QLatin1Char('\t')) << '\n';
    }
}

// Prints the category found by locate and its match items as JSON; with no items, the array closes
// on the same line as "]}".
int show(Project& project, const QString& code, CliIo& io)
{
    Table& categories = project.categories();
    categories.setFiltered(false);
    if (!categories.locate(columnName(CategoryColumn::Code), code))
        return reportFailure(io, QStringLiteral("找不到类别代号 ") + code);
    const CategoryEditing::Snapshot snapshot =
        CategoryEditing::takeSnapshot(categories, project.matchItems());
    io.out << "{\"category\": " << jsonObject(categories, snapshot.category) << ",\n \"items\": [";
    for (int i = 0; i < snapshot.items.size(); ++i)
        io.out << (i ? ",\n  " : "\n  ") << jsonObject(project.matchItems(), snapshot.items[i]);
    io.out << (snapshot.items.isEmpty() ? "]}\n" : "\n ]}\n");
    return 0;
}

// Copies the category `code` from one pair of tables into the other.
bool copy(Table& fromCategories, Table& fromItems, Table& toCategories, Table& toItems,
          const QString& code, CliSession& session)
{
    // With the filter off, locate searches every row, not just the visible ones.
    fromCategories.setFiltered(false);
    if (!fromCategories.locate(columnName(CategoryColumn::Code), code)) {
        reportFailure(session.io(), QStringLiteral("找不到类别代号 ") + code);
        return false;
    }
    const CategoryEditing::Snapshot snapshot =
        CategoryEditing::takeSnapshot(fromCategories, fromItems);
    QString inserted;
    // Conflicting codes are settled through the session's prompter, as the flags set it up; the
    // code the category ended up under is printed.
    if (!CategoryEditing::insertSnapshot(snapshot, toCategories, toItems, session.prompter(),
                                         &inserted)) {
        reportFailure(session.io(),
                      QStringLiteral("类别代号“") + code + QStringLiteral("”没有复制。"));
        return false;
    }
    session.io().out << inserted << '\n';
    return true;
}

} // namespace

namespace {

// A damaged library is rebuilt only when --rebuild-library says so; the
// answer to conflicting codes stays as the other flags chose it.
void openLibrary(CategoryLibrary& library, bool rebuild, StderrPrompter& prompter)
{
    StderrPrompter::Answering answering(prompter,
                                        rebuild ? Prompter::Answer::Yes : Prompter::Answer::No,
                                        QStringLiteral("（使用 --rebuild-library 重建）"));
    library.open(prompter);
}

} // namespace

// args[0] is the file, args[1] the action and, except for list, args[2] the code. All options are
// checked before the project is opened, so a bad option fails without touching it. A --rename
// without a name counts as an unknown option.
int runCategory(const QStringList& args, CliIo& io)
{
    if (args.size() < 2)
        return reportFailure(io, kUsage);
    const QString& action = args[1];
    const bool wantsCode = action != QLatin1String("list");
    if (wantsCode && args.size() < 3)
        return reportFailure(io, kUsage);
    CliSession session(io);
    // Conflicting codes: 取消 unless a flag answers.
    session.prompter().setAnswer(
        Prompter::Answer::Cancel,
        QStringLiteral("（使用 --replace 替换，或 --rename 新代号 改名）"));
    bool rebuildLibrary = false;
    for (int i = wantsCode ? 3 : 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rebuild-library"))
            rebuildLibrary = true;
        else if (args[i] == QLatin1String("--replace"))
            session.prompter().setAnswer(Prompter::Answer::Yes);
        else if (args[i] == QLatin1String("--rename") && i + 1 < args.size()) {
            // The new name is what the prompter gives when asked for a replacement code; --replace
            // and --rename override each other, and the last one wins.
            session.prompter().setAnswer(Prompter::Answer::No);
            session.prompter().setInput(args[++i]);
        } else
            return reportFailure(io, QStringLiteral("未知的选项: ") + args[i]);
    }
    Project* project = session.open(args[0]);
    if (!project)
        return 1;
    try {
        if (action == QLatin1String("list")) {
            list(*project, io);
            return 0;
        }
        const QString code = args[2];
        if (action == QLatin1String("show"))
            return show(*project, code, io);
        if (action != QLatin1String("import-from-library") &&
            action != QLatin1String("export-to-library"))
            return reportFailure(io, kUsage);
        // The library is opened from the file beside the executable together with the user's
        // default path, only for the two library actions.
        CategoryLibrary library(
            QDir(QCoreApplication::applicationDirPath()).filePath(CategoryLibrary::fileName()),
            CategoryLibrary::defaultUserPath());
        openLibrary(library, rebuildLibrary, session.prompter());
        if (action == QLatin1String("export-to-library"))
            return copy(project->categories(), project->matchItems(), library.categories(),
                        library.matchItems(), code, session)
                       ? 0
                       : 1;
        if (!copy(library.categories(), library.matchItems(), project->categories(),
                  project->matchItems(), code, session))
            return 1;
        // Marked modified so the save writes the imported category; the project is saved only when
        // the copy succeeded.
        project->markModified();
        return session.save(*project) ? 0 : 1;
    } catch (const Failure& failure) {
        return reportFailure(io, failure.message());
    }
}
