/*
 * Installs Chinese texts for Qt's own widgets from two sources, both owned by the application
 * object. A small in-memory translator answers the file-type names of Qt's file icon provider.
 * Qt's qtbase catalogue, loaded from Qt's translations folder, covers everything else.
 */
#include "gui/common/QtTranslations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Texts of Qt's file dialog that Qt's own catalogue leaves out: the file
// types its icon provider names ("Folder", "%1 File", ...).
class FileTypeTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // Reports itself as not empty even though no catalogue file is loaded; its texts come only
    // from the table below.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // Built once, on the first lookup, and shared by every later call.
        static const QHash<QByteArray, QString> texts = {
            {"Folder", QStringLiteral("文件夹")}, {"File Folder", QStringLiteral("文件夹")},
            {"File", QStringLiteral("文件")},     {"%1 File", QStringLiteral("%1 文件")},
            {"Drive", QStringLiteral("驱动器")},  {"Shortcut", QStringLiteral("快捷方式")},
            {"Alias", QStringLiteral("替身")},    {"Unknown", QStringLiteral("未知")},
        };
        // Only the icon provider's context is answered. The null string for any other context
        // counts as "not translated", so Qt goes on to ask the other installed translators.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        return texts.value(QByteArray(sourceText));
    }
};

} // namespace

QString QtTranslations::folder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool QtTranslations::installChinese(QCoreApplication& application)
{
    // Qt searches translators in the reverse order of installation, so qtbase is asked first. This
    // table only matters for the icon provider's texts that qtbase leaves untranslated.
    QCoreApplication::installTranslator(new FileTypeTexts(&application));
    auto* translator = new QTranslator(&application);
    // The locale, the base name "qtbase" and the prefix "_" make Qt look for files such as
    // qtbase_zh_CN in folder().
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder())) {
        // A translator that failed to load is deleted at once rather than left behind as an unused
        // child of the application.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
