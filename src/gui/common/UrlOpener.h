#pragma once

#include <QUrl>
#include <functional>

// Files and pages handed to the desktop's viewer (help, read-me). Tests put
// their own function in place to see the address instead of starting a viewer.
namespace UrlOpener {

using Function = std::function<bool(const QUrl&)>;

// Opens the address with the replacement if one is set, else through
// QDesktopServices; false when nothing could open it.
bool open(const QUrl& url);

// Sets the replacement; an empty function gives the desktop back.
void replace(Function function);

} // namespace UrlOpener
