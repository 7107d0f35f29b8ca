#pragma once

#include <QStringList>

class Table;

// The distinct values of the detail table that the entry dialog and the
// filter panel offer. Membership ignores letter case; an empty value counts.
class PickLists
{
public:
    PickLists();

    QStringList names;
    QStringList locations;
    QStringList systems;
    QStringList codes;
    QStringList remarks;
    QStringList sizes;
    QStringList entryNames; // names of the table, later rows first, then the predefined ones

    static const QStringList& predefinedNames();

    // A value of a `tpgcl` column (Mc, Wz, Xt, Isjs, Bz or Gg) at the top of
    // its list unless the list holds it; a name also joins the entry names.
    void addToTop(const QString& column, const QString& value);

    // Walks every posted row of the detail table in its order, the filter
    // aside; the table's view and current row are not touched.
    void rebuild(Table& detail);
};
