// Rows copied from a spreadsheet, saved as tab-separated text, pasted into a
// project as the program's paste takes them.
#include "cli/CliSession.h"
#include "cli/Verbs.h"
#include "core/Failure.h"
#include "core/MessageText.h"
#include "core/excel/TablePaste.h"
#include "core/storage/Project.h"

#include <QFile>

namespace {

// "B=name": a column letter A … Z of the text and a role.
bool addColumn(const QString& arg, PasteMapping& mapping)
{
    // The text before the first '=' is the column letter, upper-cased so "b=name" and "B=name" are
    // the same; the text after it is looked up as a role.
    const QString letter = arg.section(QLatin1Char('='), 0, 0).toUpper();
    const auto role = columnRoleNamed(arg.section(QLatin1Char('='), 1));
    // A letter that is not one character from A to Z, or a role that columnRoleNamed does not
    // know, returns false, and the caller prints the usage.
    if (letter.size() != 1 || letter.front() < QLatin1Char('A') ||
        letter.front() > QLatin1Char('Z') || !role)
        return false;
    const int column = letter.front().unicode() - 'A';
    // The role list is padded with None up to the column. For example, "C=qty" on an empty mapping
    // gives [None, None, qty]. Naming a letter again overwrites its earlier role.
    while (mapping.roles.size() <= column)
        mapping.roles.append(ColumnRole::None);
    mapping.roles[column] = *role;
    return true;
}

} // namespace

int runPaste(const QStringList& args, CliIo& io)
{
    const QString usage = QStringLiteral("用法: veltrano-cli paste FILE TEXT.tsv [--col "
                                         "LETTER=name|spec|qty|unit|location|system|remark "
                                         "...] [--heading]");
    if (args.size() < 2)
        return reportFailure(io, usage);
    PasteMapping given;
    bool mapped = false;
    // Options start after FILE and TEXT. A valid --col takes the next argument as well, so i skips
    // past it.
    for (int i = 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--heading")) {
            given.headingLine = true;
        } else if (args[i] == QLatin1String("--col") && i + 1 < args.size() &&
                   addColumn(args[i + 1], given)) {
            mapped = true;
            ++i;
        } else {
            return reportFailure(io, usage);
        }
    }
    // The text is read and its mapping checked before the project is opened, so an unreadable file
    // or a bad mapping leaves the project untouched.
    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly))
        return reportFailure(io, QStringLiteral("无法读取文件 ") + shortenedForMessage(args[1]));
    const TabularText::Rows rows = TabularText::parse(QString::fromUtf8(file.readAll()));
    // Columns from --col win over headings read from the first row. --heading sets headingLine
    // only on the --col mapping, so without any --col it has no effect.
    const std::optional<PasteMapping> mapping =
        mapped ? std::optional<PasteMapping>(given) : TablePaste::mappingFromHeadings(rows);
    if (!mapping)
        return reportFailure(io, QStringLiteral("第一行不是明细表的列标题，请用 --col 指定各列"));
    if (!TablePaste::isComplete(*mapping))
        return reportFailure(io, QStringLiteral("至少需要指定名称和数量两列，最多可指定10列"));

    CliSession session(io);
    Project* project = session.open(args[0]);
    if (!project)
        return 1;
    int status = 0;
    try {
        const int added = TablePaste::pasteRows(session.document(*project), rows, *mapping);
        io.err << QStringLiteral("粘贴 %1 行\n").arg(added);
    } catch (const Failure& failure) {
        reportFailure(io, failure.message());
        status = 1; // the rows pasted before the failure are saved all the same
    }
    // A failed save returns 1 even when every row was pasted.
    return session.save(*project) ? status : 1;
}
