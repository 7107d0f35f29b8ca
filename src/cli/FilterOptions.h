#pragma once

#include "core/editing/DetailFilter.h"

#include <QStringList>
#include <optional>

class CliSession;
class Project;
class Prompter;
class Table;

// The filter panel's choices as veltrano-cli options: --location V,
// --system V, --name V, --remark V (each repeatable; any --remark filters by
// remark only), --op1 and|or, --op2 and|or, --reverse.
class FilterOptions
{
public:
    static QString usage();

    // Takes the filter options out of `args`; an error text when one is incomplete.
    std::optional<QString> take(QStringList& args);
    bool isSet() const { return m_set; }
    // Filters the project's detail table; the description, or nothing when the filter is empty.
    QString apply(Project& project, Prompter& prompter) const;

private:
    DetailFilter m_filter;
    bool m_set = false;
};

// Opens FILE's table TABLE, the filter options applied to the detail table;
// nullptr (message printed) on failure.
Table* openFilteredTable(CliSession& session, const QString& path, const QString& tableName,
                         const FilterOptions& filter);
