#pragma once

#include <QString>

class QCoreApplication;

// Qt's own Chinese texts: the standard buttons, the file dialogs, the context
// menus of text boxes. Installed once at start, before any window is made.
namespace QtTranslations {

// The folder that holds Qt's translation catalogues on this system.
QString folder();

// Loads "qtbase_zh_CN" from folder() into the application; false when the
// catalogue is missing (the texts stay English, nothing else changes).
bool installChinese(QCoreApplication& application);

} // namespace QtTranslations
