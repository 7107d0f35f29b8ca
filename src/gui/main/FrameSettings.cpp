/*
 * Reads and writes the frame's settings in a QSettings. The recent files are keys 0 to 9 of group
 * NearOpenFile, and on/off switches are stored as the integers 1 or 0 under fixed Group/Value
 * keys. write removes numbered keys beyond the new list, and the readers give defaults when a key
 * is missing.
 */
#include "gui/main/FrameSettings.h"

#include <QSettings>

void FrameSettings::write(QSettings& settings, const QStringList& recentFiles,
                          const AppSwitches& switches)
{
    settings.beginGroup(QStringLiteral("NearOpenFile"));
    // At most kRecentCount entries are written; with 12 files only keys 0 to 9 are set.
    const int count = int(std::min<qsizetype>(kRecentCount, recentFiles.size()));
    for (int i = 0; i < count; ++i)
        settings.setValue(QString::number(i), recentFiles[i]);
    // The list is read back at the next start: entries of a longer former
    // list must not come back.
    for (const QString& key : settings.childKeys()) {
        bool numeric = false;
        // Example: when the new list has 3 files, keys 3 through 9 left from an earlier list of 10
        // are removed; keys that are not numbers stay.
        if (key.toInt(&numeric) >= count && numeric)
            settings.remove(key);
    }
    settings.endGroup();
    settings.setValue(QStringLiteral("AlwaysCheckExt/Value"), switches.registerExtension ? 1 : 0);
    settings.setValue(QStringLiteral("Autocreatenew/Value"), switches.autoCreateNew ? 1 : 0);
    // Autoshownav is only ever opened, never created; where it is missing the
    // writing ends there.
    if (!settings.childGroups().contains(QStringLiteral("Autoshownav")))
        return;
    settings.setValue(QStringLiteral("Autoshownav/Value"), 0);
    settings.setValue(QStringLiteral("isautojshz/Value"), switches.autoCalculate ? 1 : 0);
}

QStringList FrameSettings::readRecentFiles(QSettings& settings)
{
    QStringList files;
    settings.beginGroup(QStringLiteral("NearOpenFile"));
    for (int i = 0; i < kRecentCount; ++i) {
        // Empty values are skipped, so a gap in the keys shortens the list rather than leaving a
        // blank entry.
        const QString file = settings.value(QString::number(i)).toString();
        if (!file.isEmpty())
            files.append(file);
    }
    settings.endGroup();
    return files;
}

AppSwitches FrameSettings::readSwitches(QSettings& settings)
{
    AppSwitches switches;
    switches.registerExtension =
        settings.value(QStringLiteral("AlwaysCheckExt/Value"), 0).toInt() != 0;
    // A missing key gives 0 for registering the extension and 1 for creating a new project, so a
    // first start creates a project and registers nothing.
    switches.autoCreateNew = settings.value(QStringLiteral("Autocreatenew/Value"), 1).toInt() != 0;
    return switches;
}
