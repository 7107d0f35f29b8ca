#include "support/TestFolder.h"

#include <QFileInfo>
#include <QtGlobal>

QString binaryFolder()
{
    const QString set = qEnvironmentVariable("VELTRANO_BIN_DIR");
    // Run by hand, a test program sits beside the others in build/bin.
    return set.isEmpty() ? QFileInfo(QStringLiteral("/proc/self/exe"))
                               .canonicalFilePath()
                               .section(QLatin1Char('/'), 0, -2)
                         : set;
}
