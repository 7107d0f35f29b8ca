/*
 * Joins the sort dialog's column choices into an order string and checks it against the detail
 * table and the project's stored width. It sets the order, and restores the previous order when
 * the table refuses it.
 */
#include "core/editing/DetailSort.h"

#include "core/Failure.h"
#include "core/Interaction.h"
#include "core/storage/Project.h"

namespace DetailSort {

const QList<QPair<QString, QString>>& dialogFields()
{
    static const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("代号"), QStringLiteral("isjs")},
        {QStringLiteral("定额号"), QStringLiteral("deh")},
        {QStringLiteral("名称"), QStringLiteral("mc")},
        {QStringLiteral("规格"), QStringLiteral("gg")},
        {QStringLiteral("结果说明"), QStringLiteral("jslb")},
        {QStringLiteral("计算结果1"), QStringLiteral("jssl1")},
        {QStringLiteral("所在位置"), QStringLiteral("wz")},
        {QStringLiteral("所在系统"), QStringLiteral("xt")},
        {QStringLiteral("备注"), QStringLiteral("bz")},
    };
    return fields;
}

QString orderOf(const QString& first, const QString& second, const QString& third)
{
    // Joined with ';'; a third column is dropped when the second is empty, so ("mc", "", "xt")
    // gives "mc".
    QString order = first;
    if (!second.isEmpty()) {
        order += QLatin1Char(';') + second;
        if (!third.isEmpty())
            order += QLatin1Char(';') + third;
    }
    return order;
}

bool isStorable(Project& project, const QString& order)
{
    // The length limit is checked first, so an order that is too long never reaches isSortOrder.
    return order.size() <= Project::storedOrderWidth() && project.detail().isSortOrder(order);
}

bool apply(Project& project, const QString& order, Prompter& prompter)
{
    Table& detail = project.detail();
    const QString before = detail.sort();
    if (isStorable(project, order)) {
        try {
            // If setSort throws, the previous order is put back and the same error is shown as for
            // an order that cannot be stored.
            detail.setSort(order);
            project.markModified();
            return true;
        } catch (const Failure&) {
            detail.setSort(before);
        }
    }
    prompter.error(QStringLiteral("排序"), QStringLiteral("排序出错!"));
    return false;
}

} // namespace DetailSort
