#pragma once

#include "core/calc/CategoryMatching.h"

#include <QHash>
#include <QString>
#include <memory>

class Project;

// The duct category a detail name belongs to: the category chosen for the
// name in the category choice dialog (kept in `prjparam`), or the name itself
// when it is one of the two duct categories. Indices as the radio group
// "风管类别选择" has them (ActiveCategoryCode): 0 空调风管, 1 防排烟风管.
class NameCategories
{
public:
    explicit NameCategories(Project& project);

    // The duct category of the name, or -1 when it belongs to neither.
    int ductCategoryOf(const QString& name) const;

private:
    QHash<QString, int> m_chosen;
};

// The category and match items each detail row is computed with, each
// category loaded once per pass. With "按名称所属类别计算风管" off every row
// takes the radio item's category and names are not looked at.
class RowCategories
{
public:
    struct Loaded
    {
        QString code;
        std::optional<Category> category; // none when the project lacks it
        QList<MatchItem> items;
        std::unique_ptr<MatchCache> matches; // with the items
    };

    // `radioCode` is the active duct category (ActiveCategoryCode); match
    // items are read only where `withItems`.
    RowCategories(Project& project, const QString& radioCode, bool withItems = true);

    Loaded& forName(const QString& name);

private:
    Loaded& loaded(const QString& code);

    Project& m_project;
    const QString m_radioCode;
    const bool m_withItems;
    std::optional<NameCategories> m_names; // only with the option on
    QHash<QString, std::shared_ptr<Loaded>> m_loaded;
};

// The detail rows whose name belongs to the other duct category than the
// radio item's; they are computed with the radio item's unless the rows
// follow their names' categories.
int CountRowsOfOtherDuctCategory(Project& project, int radioItem);

// "有 12 条记录的名称属于防排烟风管，当前按空调风管计算", or empty when no
// row is computed against its name's category.
QString MixedCategoryNotice(Project& project, int radioItem);
