/*
 * Splits combo items of the form label[code] at the first '[' and maps a stored formula to and
 * from the selected item by that bracketed code.
 */
#include "gui/categories/FormulaList.h"

namespace FormulaList {

QString codeOf(const QString& item)
{
    const qsizetype open = item.indexOf(QLatin1Char('['));
    return open < 0 ? QString() : item.mid(open);
}

QString labelOf(const QString& item)
{
    const qsizetype open = item.indexOf(QLatin1Char('['));
    return open < 0 ? item : item.left(open);
}

// Items with no '[' have an empty code, so a blank formula selects the first such item (the "<无>"
// entry); a formula matching no item leaves the box with no selection.
void select(QComboBox& box, const QString& formula)
{
    const QString wanted = formula.trimmed();
    for (int i = 0; i < box.count(); ++i) {
        if (codeOf(box.itemText(i)).compare(wanted, Qt::CaseInsensitive) == 0) {
            box.setCurrentIndex(i);
            return;
        }
    }
    box.setCurrentIndex(-1);
}

std::optional<QString> selected(const QComboBox& box)
{
    if (box.currentIndex() < 0)
        return std::nullopt;
    return codeOf(box.currentText());
}

} // namespace FormulaList
