// Writes the seed workbooks of the .xlsx fuzzing run into the folder named on the command
// line: a plain workbook, and the hostile shapes the reader must refuse (nesting, unclosed
// elements, unpacking bombs, huge and many shared strings), so that mutations start from them.
#include "support/HostileWorkbooks.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

QByteArray plainWorkbook()
{
    using namespace HostileWorkbooks;
    return workbook(sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>1.5</v>"
                          "</c><c r=\"C1\" t=\"inlineStr\"><is><t>风管</t></is></c></row>"
                          "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>A1</f><v>x</v></c></row>"),
                    sharedStrings("<si><t>名称</t></si>", {}, 0, "<si><r><t>规</t></r></si>"));
}

bool write(const QDir& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(folder.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_xlsx_seeds FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    using namespace HostileWorkbooks;
    const bool ok =
        folder.mkpath(QStringLiteral(".")) &&
        write(folder, QStringLiteral("plain.xlsx"), plainWorkbook()) &&
        write(folder, QStringLiteral("nested.xlsx"), nestedValue()) &&
        write(folder, QStringLiteral("unclosed.xlsx"), unclosedTags()) &&
        write(folder, QStringLiteral("whitespace-bomb.xlsx"), gigabyteOfWhitespace()) &&
        write(folder, QStringLiteral("huge-string.xlsx"), hugeSharedString()) &&
        write(folder, QStringLiteral("huge-rich-string.xlsx"), hugeRichSharedString()) &&
        write(folder, QStringLiteral("million-strings.xlsx"), millionSharedStrings());
    return ok ? 0 : 1;
}
