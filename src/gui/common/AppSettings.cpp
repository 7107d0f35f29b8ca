#include "gui/common/AppSettings.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMainWindow>
#include <QSettings>

namespace {

QString& settingsFile()
{
    static QString path;
    return path;
}

// Heading texts hold characters QSettings keys cannot: the key is their digest.
QString importKey(const QString& layout)
{
    return QStringLiteral("ImportMappings/") +
           QString::fromLatin1(
               QCryptographicHash::hash(layout.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString geometryKey(const QWidget& window)
{
    return QStringLiteral("Windows/") + window.objectName();
}

} // namespace

void AppSettings::setFile(const QString& path)
{
    settingsFile() = path;
}

QString AppSettings::file()
{
    return settingsFile();
}

std::unique_ptr<QSettings> AppSettings::open()
{
    if (settingsFile().isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat);
}

QString AppSettings::lastFolder(const QString& kind)
{
    const QString folder = open()->value(QStringLiteral("LastFolders/") + kind).toString();
    // A folder that went away is no place to start from.
    return QFileInfo(folder).isDir() ? folder : QString();
}

void AppSettings::rememberFolder(const QString& kind, const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    open()->setValue(QStringLiteral("LastFolders/") + kind, folder);
}

QList<int> AppSettings::importRoles(const QString& layout)
{
    QList<int> entries;
    const QStringList stored = open()->value(importKey(layout)).toStringList();
    for (const QString& entry : stored)
        entries.append(entry.toInt());
    return entries;
}

void AppSettings::rememberImportRoles(const QString& layout, const QList<int>& entries)
{
    QStringList stored;
    for (int entry : entries)
        stored.append(QString::number(entry));
    open()->setValue(importKey(layout), stored);
}

void AppSettings::saveGeometry(const QWidget& window)
{
    if (window.objectName().isEmpty())
        return;
    const auto settings = open();
    settings->setValue(geometryKey(window) + QStringLiteral("/geometry"), window.saveGeometry());
    if (const auto* main = qobject_cast<const QMainWindow*>(&window))
        settings->setValue(geometryKey(window) + QStringLiteral("/state"), main->saveState());
}

bool AppSettings::restoreGeometry(QWidget& window)
{
    if (window.objectName().isEmpty())
        return false;
    const auto settings = open();
    const QByteArray geometry =
        settings->value(geometryKey(window) + QStringLiteral("/geometry")).toByteArray();
    if (geometry.isEmpty() || !window.restoreGeometry(geometry))
        return false;
    if (auto* main = qobject_cast<QMainWindow*>(&window))
        main->restoreState(
            settings->value(geometryKey(window) + QStringLiteral("/state")).toByteArray());
    return true;
}
