/*
 * Keeps what the program remembers between runs, in a QSettings that each call to open() creates
 * anew and hands to the caller. That is the user's default settings, or the INI file named through
 * setFile(). Keys are grouped as LastFolders/<kind>, ImportMappings/ and PasteMappings/ followed
 * by a digest of the layout, and Windows/<object name>/geometry or /state. Lists of numbers are
 * stored as lists of strings and read back with toInt. Because each value goes through a freshly
 * opened QSettings, a path set by setFile() applies to every later read and write.
 */
#include "gui/common/AppSettings.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMainWindow>
#include <QSettings>

namespace {

// One path is shared by setFile, file and open. It starts empty, which means the default
// QSettings.
QString& settingsFile()
{
    static QString path;
    return path;
}

// Heading texts hold characters QSettings keys cannot: the key is their digest.
QString mappingKey(const QString& group, const QString& layout)
{
    // SHA-1 in hex is always 40 characters. So any heading text, whatever its characters, becomes
    // a key such as "PasteMappings/" plus 40 hex digits.
    return group + QLatin1Char('/') +
           QString::fromLatin1(
               QCryptographicHash::hash(layout.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString importKey(const QString& layout)
{
    return mappingKey(QStringLiteral("ImportMappings"), layout);
}

QString pasteKey(const QString& layout)
{
    return mappingKey(QStringLiteral("PasteMappings"), layout);
}

QList<int> storedNumbers(const QString& key)
{
    QList<int> numbers;
    // A missing key gives an empty list. An entry that is not a number reads as 0, because
    // QString::toInt returns 0 on failure.
    for (const QString& entry : AppSettings::open()->value(key).toStringList())
        numbers.append(entry.toInt());
    return numbers;
}

void storeNumbers(const QString& key, const QList<int>& numbers)
{
    QStringList stored;
    for (int number : numbers)
        stored.append(QString::number(number));
    AppSettings::open()->setValue(key, stored);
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
    // A file keeps the folder it lives in and a folder keeps itself. For example, "/data/a.vlt"
    // stores "/data".
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    open()->setValue(QStringLiteral("LastFolders/") + kind, folder);
}

QList<int> AppSettings::importRoles(const QString& layout)
{
    return storedNumbers(importKey(layout));
}

void AppSettings::rememberImportRoles(const QString& layout, const QList<int>& entries)
{
    storeNumbers(importKey(layout), entries);
}

// Stored as the heading flag followed by the role of each column.
std::optional<PasteMapping> AppSettings::pasteMapping(const QString& layout)
{
    const QList<int> stored = storedNumbers(pasteKey(layout));
    // An empty list means nothing was ever stored for this layout. A stored mapping always holds
    // at least the heading flag.
    if (stored.isEmpty())
        return std::nullopt;
    PasteMapping mapping;
    mapping.headingLine = stored[0] != 0;
    for (int role : stored.mid(1)) {
        // A single role outside None..Remark discards the whole mapping rather than dropping one
        // column.
        if (role < int(ColumnRole::None) || role > int(ColumnRole::Remark))
            return std::nullopt;
        mapping.roles.append(ColumnRole(role));
    }
    return mapping;
}

void AppSettings::rememberPasteMapping(const QString& layout, const PasteMapping& mapping)
{
    // The flag is always the first entry, so a mapping with no roles still stores one number and
    // reads back as present.
    QList<int> stored{mapping.headingLine ? 1 : 0};
    for (ColumnRole role : mapping.roles)
        stored.append(int(role));
    storeNumbers(pasteKey(layout), stored);
}

void AppSettings::saveGeometry(const QWidget& window)
{
    // The object name is the key, so unnamed windows are neither saved nor restored.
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
    // The bars and docks are restored only after the geometry was found and accepted. Otherwise
    // false lets the caller place the window itself.
    if (geometry.isEmpty() || !window.restoreGeometry(geometry))
        return false;
    if (auto* main = qobject_cast<QMainWindow*>(&window))
        main->restoreState(
            settings->value(geometryKey(window) + QStringLiteral("/state")).toByteArray());
    return true;
}
