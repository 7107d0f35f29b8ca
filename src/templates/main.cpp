// Build step: writes the blank project template, the category library and
// the empty workbook "Output.xls" that the export falls back to into the
// folder given as the only argument.
#include "core/Failure.h"
#include "core/excel/ExcelExport.h"
#include "core/excel/WorkbookWriter.h"
#include "core/storage/Templates.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: make_templates FOLDER\n";
        return 2;
    }
    try {
        const QDir folder(args[1]);
        Templates::writeBlankTemplate(folder.filePath(QStringLiteral("new.tvb")));
        Templates::writeCategoryLibrary(folder.filePath(QStringLiteral("lbhd.tvb")));
        WorkbookWriter output;
        output.appendSheet(QStringLiteral("Sheet1"));
        if (!output.save(outputWorkbookPath(folder.path()))) {
            QTextStream(stderr) << output.errorText() << '\n';
            return 1;
        }
    } catch (const Failure& failure) {
        QTextStream(stderr) << failure.message() << '\n';
        return 1;
    }
    return 0;
}
