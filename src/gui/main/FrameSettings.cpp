#include "gui/main/FrameSettings.h"

#include <QSettings>

void FrameSettings::write(QSettings& settings, const QStringList& recentFiles,
                          const AppSwitches& switches)
{
    settings.beginGroup(QStringLiteral("NearOpenFile"));
    for (int i = 0; i < std::min<qsizetype>(4, recentFiles.size()); ++i)
        settings.setValue(QString::number(i), recentFiles[i]);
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
