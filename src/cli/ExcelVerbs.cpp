// Commands that exchange tables with Excel workbooks.
#include "cli/CliSession.h"
#include "cli/FilterOptions.h"
#include "cli/Verbs.h"
#include "core/Failure.h"
#include "core/MessageText.h"
#include "core/excel/ExcelExport.h"
#include "core/excel/ExcelImport.h"
#include "core/excel/ExportFile.h"
#include "core/excel/GridCaptions.h"
#include "core/excel/WorkbookFileReader.h"
#include "core/storage/Project.h"

namespace {

// "B=name": column letter A … K and a role.
bool parseColumn(const QString& arg, ColumnRoles& roles)
{
    // The letter is upper-cased, so "b=qty" names the same column as "B=qty"; the role is
    // everything after the first '='.
    const QString letter = arg.section(QLatin1Char('='), 0, 0).toUpper();
    const auto role = columnRoleNamed(arg.section(QLatin1Char('='), 1));
    if (letter.size() != 1 || !role)
        return false;
    // "B" gives 1. Characters before 'A' become negative and letters past the import columns reach
    // kImportColumns or more, and both are refused.
    const int column = letter.front().unicode() - 'A';
    if (column < 0 || column >= kImportColumns)
        return false;
    // A later --col for the same letter replaces the earlier role.
    roles[column] = *role;
    return true;
}

// Returns a 0-based index, or -1 when nothing fits. An empty name means the first sheet. A sheet
// name is tried before a number, so a sheet named "2" wins over the second sheet.
int sheetIndex(const Workbook& workbook, const QString& wanted)
{
    if (wanted.isEmpty())
        return 0;
    const int byName = int(workbook.sheetNames().indexOf(wanted));
    if (byName >= 0)
        return byName;
    bool ok = false;
    const int number = wanted.toInt(&ok);
    return ok && number >= 1 && number <= workbook.sheetCount() ? number - 1 : -1;
}

} // namespace

int runImport(const QStringList& args, CliIo& io)
{
    const QString usage =
        QStringLiteral("用法: veltrano-cli import FILE BOOK [--sheet N|NAME] [--skip-heading] "
                       "--col LETTER=name|spec|qty|unit|location|system|remark ...");
    if (args.size() < 2)
        return reportFailure(io, usage);
    ColumnRoles roles{};
    QString sheetName;
    bool skipHeading = false;
    // Steps by two for option and value. --skip-heading has no value, so i is lowered by one: in
    // "FILE BOOK --skip-heading --col A=name", i goes 2, then 3 for --col.
    for (int i = 2; i < args.size(); i += 2) {
        if (args[i] == QLatin1String("--skip-heading")) {
            skipHeading = true;
            --i; // a flag without a value
        } else if (i + 1 >= args.size()) {
            return reportFailure(io, usage);
        } else if (args[i] == QLatin1String("--sheet")) {
            sheetName = args[i + 1];
        } else if (args[i] != QLatin1String("--col") || !parseColumn(args[i + 1], roles)) {
            return reportFailure(io, usage);
        }
    }
    // The workbook and its sheet are checked before the project is opened, so a bad book or sheet
    // name stops the run without opening FILE.
    WorkbookFileReader reader(kImportColumns);
    if (!reader.open(args[1]))
        return reportFailure(io, reader.errorText());
    const int sheet = sheetIndex(reader.workbook(), sheetName);
    if (sheet < 0)
        return reportFailure(io, QStringLiteral("找不到工作表 ") + shortenedForMessage(sheetName));
    if (!canImport(roles, reader.workbook().lastUsedRow(sheet)))
        return reportFailure(
            io, QStringLiteral("至少需要指定名称、规格、数量三列，且工作表至少要有4行"));
    // Rows down to the headings are skipped when asked for and headings are found.
    const int firstRow = skipHeading ? headingRow(reader.workbook(), sheet) + 1 : 0;

    CliSession session(io);
    Project* project = session.open(args[0]);
    if (!project)
        return 1;
    int status = 0;
    try {
        const ImportReport report =
            importSheet(session.document(*project), reader.workbook(), sheet, roles, firstRow);
        // The import report is printed on stderr even when the import succeeds.
        io.err << report.message() << QLatin1Char('\n');
    } catch (const Failure& failure) {
        reportFailure(io, failure.message());
        status = 1; // the rows imported before the failure are saved all the same
    }
    // The project is saved after a failed import as well; the status is 1 when the import failed
    // or when saving failed.
    return session.save(*project) ? status : 1;
}

int runExport(const QStringList& args, CliIo& io)
{
    QStringList rest = args;
    FilterOptions filter;
    // take removes the filter options from rest, leaving FILE, TABLE, OUT and --plain.
    if (const auto error = filter.take(rest))
        return reportFailure(io, *error);
    // --plain: the table alone, headings in the first row, for programs that read it further
    const bool plain = rest.removeAll(QStringLiteral("--plain")) > 0;
    // After the filter options and every --plain are removed, exactly FILE, TABLE and OUT must be
    // left.
    if (rest.size() != 3)
        return reportFailure(
            io, QStringLiteral("用法: veltrano-cli export FILE TABLE OUT.xlsx|OUT.xls [--plain] ") +
                    FilterOptions::usage());
    // Read access takes no lock and never saves, so the filter changes nothing on disk.
    CliSession session(io, CliSession::Access::Read);
    Table* table = openFilteredTable(session, rest[0], rest[1], filter);
    // refusesOutput prints its message when OUT would replace a project this session opened.
    if (!table || session.refusesOutput(rest[2]))
        return 1;
    const Project* project = nullptr;
    // The project is found by comparing table pointers; when none matches, default ExportOptions
    // are used.
    for (const auto& open : session.workspace().projects()) {
        if (open->tableByName(rest[1]) == table)
            project = open.get();
    }
    QString problem;
    try {
        // .xls for a name ending in .xls, else .xlsx
        // Headed and ordered as the grid shows the table.
        const ExportColumns columns = exportColumns(*table);
        ExportOptions options =
            project ? exportOptionsOf(*project, *table, plain) : ExportOptions();
        // The headings always come from exportColumns, replacing whatever exportOptionsOf put
        // there.
        options.headings = columns.headings;
        problem = writeExportFile(*table, columns.fields, rest[2], options);
    } catch (const Failure& failure) {
        return reportFailure(io, failure.message());
    }
    // writeExportFile returns an empty text on success and the problem otherwise.
    return problem.isEmpty() ? 0 : reportFailure(io, problem);
}
