#pragma once

#include "core/excel/TablePaste.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QSettings;
class QWidget;

// What the program remembers between runs, in QSettings under its own name:
// window geometry, the last folders of the file dialogs, the entry dialog's
// stops. Tests point it at a file of their own.
namespace AppSettings {

// An INI file instead of the user's settings; empty goes back to those.
void setFile(const QString& path);
QString file();
std::unique_ptr<QSettings> open();

// The last folder of a kind of file dialog ("open", "save", "import", "export").
QString lastFolder(const QString& kind);
// Remembers the folder of `path` (a file or a folder) for the kind.
void rememberFolder(const QString& kind, const QString& path);

// The role entries of the columns A … K last imported from sheets of this
// layout (sheetLayout); empty when none were.
QList<int> importRoles(const QString& layout);
void rememberImportRoles(const QString& layout, const QList<int>& entries);
// The mapping last used for pasted rows of this layout (TablePaste::layoutOf);
// nothing when none was.
std::optional<PasteMapping> pasteMapping(const QString& layout);
void rememberPasteMapping(const QString& layout, const PasteMapping& mapping);

// Size and position of a window (and a main window's bars and docks), by its
// object name.
void saveGeometry(const QWidget& window);
bool restoreGeometry(QWidget& window);

} // namespace AppSettings
