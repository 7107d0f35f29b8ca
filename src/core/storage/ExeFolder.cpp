#include "core/storage/ExeFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef VELTRANO_DATA_FROM_BIN
#define VELTRANO_DATA_FROM_BIN "../share/veltrano"
#endif

QString exeFolderFor(const QString& programFolder)
{
    const QString marker = QStringLiteral("new.tvb");
    if (QFileInfo::exists(QDir(programFolder).filePath(marker)))
        return programFolder;
    const QString installed =
        QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(VELTRANO_DATA_FROM_BIN)));
    if (QFileInfo::exists(QDir(installed).filePath(marker)))
        return installed;
    // Neither holds the template: its own folder, where new projects then
    // report the missing template.
    return programFolder;
}

QString exeFolder()
{
    return exeFolderFor(QCoreApplication::applicationDirPath());
}
