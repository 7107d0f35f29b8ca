#pragma once

#include <QComboBox>
#include <QStringList>

// A list of formula items such as "周长[ZC]": each stands for the code in its
// brackets, "<无>" for the empty formula.
namespace FormulaList {

QString codeOf(const QString& item);  // "周长[ZC]" -> "[ZC]", "<无>" -> ""
QString labelOf(const QString& item); // "周长[ZC]" -> "周长", "<无>" -> "<无>"
// Selects the item of a stored formula (letter case ignored); none when it is not listed.
void select(QComboBox& box, const QString& formula);
// The formula of the selection; nothing when no item is selected.
std::optional<QString> selected(const QComboBox& box);

} // namespace FormulaList
