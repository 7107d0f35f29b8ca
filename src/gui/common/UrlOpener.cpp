/*
 * Sends every address through one process-wide replaceable function, falling back to
 * QDesktopServices while that function is empty.
 */
#include "gui/common/UrlOpener.h"

#include <QDesktopServices>

namespace {

// A function-local static, created on first use and shared by open and replace.
UrlOpener::Function& replacement()
{
    static UrlOpener::Function function;
    return function;
}

} // namespace

bool UrlOpener::open(const QUrl& url)
{
    if (replacement())
        return replacement()(url);
    return QDesktopServices::openUrl(url);
}

void UrlOpener::replace(Function function)
{
    replacement() = std::move(function);
}
