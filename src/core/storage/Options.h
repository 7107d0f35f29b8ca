#pragma once

#include <QString>
#include <QStringList>

// The per-project options kept in `userset`.
namespace Options {

// Every option name, in the order a save writes them (the row `end` follows).
const QStringList& names();

// The value the options dialog's "默认" button sets.
bool defaultValue(const QString& name);

} // namespace Options
