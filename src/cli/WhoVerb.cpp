// who: the holder of a file's lock, as every program that opens it sees it.
#include "cli/Verbs.h"
#include "core/storage/DocumentLock.h"
#include "core/storage/ProjectFile.h"

#include <QDir>
#include <QFileInfo>

int runWho(const QStringList& args, CliIo& io)
{
    if (args.size() != 1) {
        io.err << "usage: veltrano-cli who FILE\n";
        return 2;
    }
    const QString path = QFileInfo(args.first()).absoluteFilePath();
    LockHolder holder;
    if (DocumentLock::readHolder(ProjectFile::resolvedTarget(path), &holder))
        io.out << holder.describe(QDir::toNativeSeparators(path)) << '\n';
    return 0;
}
