#pragma once

#include <QList>
#include <QPair>
#include <QString>

class Project;
class Prompter;

// Orders of the detail table: the quick orders of the 编辑 menu, the sort
// dialog's fields, and setting an order, which the project keeps in
// `mxbindex`.
namespace DetailSort {

// "名称" → "mc", ... in the dialog's order.
const QList<QPair<QString, QString>>& dialogFields();
// The order of the dialog's choices; an empty column is "<无>". The first is required.
QString orderOf(const QString& first, const QString& second, const QString& third);
// True for an order the project can keep and read back: known columns of the
// detail table, none twice, short enough for `mxbindex`.
bool isStorable(Project& project, const QString& order);
// Sets the order on the detail table and marks the project modified; a
// refused order shows "排序出错!" (title "排序") and changes nothing.
bool apply(Project& project, const QString& order, Prompter& prompter);

inline const QString byName = QStringLiteral("mc");
inline const QString bySystem = QStringLiteral("xt");
inline const QString byLocation = QStringLiteral("wz");
inline const QString byInput = QStringLiteral("master");

} // namespace DetailSort
