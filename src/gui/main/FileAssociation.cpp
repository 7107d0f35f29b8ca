/*
 * Registers the program as the user's opener of project files on a freedesktop desktop.
 * registerForUser writes a shared-mime-info package and a desktop entry under the user's generic
 * data location. It then runs xdg-mime install and xdg-mime default through the given runner.
 * Because the runner is a parameter, both commands can be replaced; runProgram is the default and
 * starts a real process.
 */
#include "gui/main/FileAssociation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kDesktopFile = QStringLiteral("veltrano.desktop");

QString mimePackage()
{
    // The type is recognised either by a fixed string at byte offset 0 or by the *.Vlt file name;
    // %1 is filled with the MIME type constant.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"%1\">\n"
               "    <comment>Veltrano project</comment>\n"
               "    <comment xml:lang=\"zh_CN\">Veltrano 工程量表</comment>\n"
               "    <icon name=\"veltrano\"/>\n"
               "    <magic priority=\"80\">\n"
               "      <match type=\"string\" offset=\"0\" value=\"TavrinPyloxZuvo.\"/>\n"
               "    </magic>\n"
               "    <glob pattern=\"*.Vlt\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(QLatin1String(FileAssociation::kMimeType));
}

// The Exec line quotes the path as the desktop entry format asks.
QString desktopEntry(const QString& executable)
{
    QString quoted = executable;
    // Backslash comes first in the list, so backslashes added for the other characters are not
    // escaped again; a path such as /opt/a$b becomes /opt/a\$b.
    for (const char* special : {"\\", "\"", "`", "$"})
        quoted.replace(QLatin1String(special), QLatin1Char('\\') + QLatin1String(special));
    // %F in the Exec line lets the launcher pass one or more file paths as arguments.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.0\n"
                          "Name=Veltrano\n"
                          "GenericName[zh_CN]=风管工程量计算\n"
                          "Exec=\"%1\" %F\n"
                          "Icon=veltrano\n"
                          "Terminal=false\n"
                          "MimeType=%2;\n"
                          "Categories=Office;\n")
        .arg(quoted, QLatin1String(FileAssociation::kMimeType));
}

bool writeText(const QString& path, const QString& text)
{
    // Parent folders are created first; QSaveFile then writes to a temporary file and only commit
    // replaces the target, so a failed write leaves any earlier file in place.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

} // namespace

bool FileAssociation::runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that does not finish within 15 seconds, crashes or exits non-zero counts as a
    // failure; one that cannot start also fails the wait.
    return process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool FileAssociation::registerForUser(const QString& executable, const Runner& run)
{
    const QDir data(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    const QString package = data.filePath(QStringLiteral("veltrano/veltrano-project.xml"));
    const QString entry = data.filePath(QStringLiteral("applications/") + kDesktopFile);
    // If either file cannot be written, no command runs. The second command, which makes this
    // entry the default, runs only if install succeeded.
    if (!writeText(package, mimePackage()) || !writeText(entry, desktopEntry(executable)))
        return false;
    return run(QStringLiteral("xdg-mime"),
               {QStringLiteral("install"), QStringLiteral("--mode"), QStringLiteral("user"),
                QStringLiteral("--novendor"), package}) &&
           run(QStringLiteral("xdg-mime"),
               {QStringLiteral("default"), kDesktopFile, QLatin1String(kMimeType)});
}
