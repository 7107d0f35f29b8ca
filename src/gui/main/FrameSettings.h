#pragma once

#include "gui/common/AppSwitches.h"

#include <QStringList>

class QSettings;

// The settings the frame writes at exit and reads at the next start: the
// recent files and the start-up choices, below the organisation "Korvalis".
namespace FrameSettings {

// How many recent files are kept and offered.
constexpr int kRecentCount = 10;

void write(QSettings& settings, const QStringList& recentFiles,
           const AppSwitches& switches = AppSwitches());
QStringList readRecentFiles(QSettings& settings);
// The switches of page "常规" as the last run left them.
AppSwitches readSwitches(QSettings& settings);

} // namespace FrameSettings
