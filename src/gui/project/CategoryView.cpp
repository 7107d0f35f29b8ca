/*
 * Fills a one-column tree with an "all records" entry, then one entry per category code and, under
 * each, one entry per name, each caption ending in its row count. The code and name are stored in
 * item data roles, and a click or activation reads them back to emit allChosen or rowsChosen.
 * rebuild keeps the expansion of code entries from one rebuild to the next.
 */
#include "gui/project/CategoryView.h"

#include "core/storage/Columns.h"
#include "core/storage/Table.h"

#include <QHeaderView>
#include <QMap>

namespace {

constexpr int kCodeRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

// counted("全部记录", 12) gives "全部记录（12）", with full-width parentheses.
QString counted(const QString& text, int count)
{
    return QStringLiteral("%1（%2）").arg(text).arg(count);
}

} // namespace

CategoryView::CategoryView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("categoryview"));
    setHeaderHidden(true);
    setColumnCount(1);
    setToolTip(QStringLiteral("单击只显示该类别或名称的记录"));
    connect(this, &QTreeWidget::itemClicked, this, &CategoryView::itemChosen);
    connect(this, &QTreeWidget::itemActivated, this, &CategoryView::itemChosen);
}

void CategoryView::rebuild(const Table& detail)
{
    // code -> name -> rows; names and codes compared as the user reads them.
    QMap<QString, QMap<QString, int>> counts;
    const int code = detail.fieldIndex(columnName(DetailColumn::Code));
    const int name = detail.fieldIndex(columnName(DetailColumn::Name));
    // Walks the table's order rows rather than its view rows; trimming makes " A1" and "A1" the
    // same code, and QMap keeps codes and names sorted.
    for (int i = 0; i < detail.orderSize(); ++i) {
        const Row& row = detail.orderRow(i);
        ++counts[detail.rowValue(row, code).toString().trimmed()]
                [detail.rowValue(row, name).toString().trimmed()];
    }
    // Expanded codes are saved before clear so the same codes open again after the rebuild.
    QSet<QString> expanded;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->isExpanded())
            expanded.insert(topLevelItem(i)->data(0, kCodeRole).toString());
    }
    clear();
    auto* all =
        new QTreeWidgetItem(this, {counted(QStringLiteral("全部记录"), detail.orderSize())});
    // An invalid QVariant marks the all-records entry; an empty code is stored as an empty string,
    // which is still valid, so rows without a code keep their own code entry.
    all->setData(0, kCodeRole, QVariant());
    for (auto c = counts.cbegin(); c != counts.cend(); ++c) {
        int total = 0;
        for (int n : c.value())
            total += n;
        auto* codeItem =
            new QTreeWidgetItem(this, {counted(c.key().isEmpty() ? noCodeText() : c.key(), total)});
        codeItem->setData(0, kCodeRole, c.key());
        for (auto n = c.value().cbegin(); n != c.value().cend(); ++n) {
            auto* nameItem = new QTreeWidgetItem(
                codeItem,
                {counted(n.key().isEmpty() ? QStringLiteral("（无名称）") : n.key(), n.value())});
            nameItem->setData(0, kCodeRole, c.key());
            nameItem->setData(0, kNameRole, n.key());
        }
        // A lone code is opened regardless, so its names show at once.
        codeItem->setExpanded(expanded.contains(c.key()) || counts.size() == 1);
    }
}

void CategoryView::itemChosen(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QVariant code = item->data(0, kCodeRole);
    if (!code.isValid()) {
        emit allChosen();
        return;
    }
    // Code entries carry no name role, so they ask for every name under the code.
    const QVariant name = item->data(0, kNameRole);
    emit rowsChosen(code.toString(),
                    name.isValid() ? std::optional<QString>(name.toString()) : std::nullopt);
}
