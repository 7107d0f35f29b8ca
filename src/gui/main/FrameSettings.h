#pragma once

#include "gui/common/AppSwitches.h"

#include <QStringList>

class QSettings;

// The settings the frame writes at exit (never read back): the recent files
// and the fixed start-up choices, below the organisation "Korvalis".
namespace FrameSettings {

void write(QSettings& settings, const QStringList& recentFiles,
           const AppSwitches& switches = AppSwitches());

} // namespace FrameSettings
