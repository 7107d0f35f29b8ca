#pragma once

#include <QIcon>

// Veltrano's own icon, drawn at the sizes a desktop asks for; the same
// picture the desktop file and the file type show.
namespace AppIcon {

QIcon icon();

} // namespace AppIcon
