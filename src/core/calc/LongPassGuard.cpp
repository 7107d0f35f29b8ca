/*
 * A process-wide set of project addresses records which projects a long pass holds. A guard adds
 * its project only if it is absent, and removes it on destruction only if it added it.
 */
#include "core/calc/LongPassGuard.h"

#include <QSet>

namespace {

QSet<const Project*>& busyProjects()
{
    static QSet<const Project*> projects;
    return projects;
}

} // namespace

LongPassGuard::LongPassGuard(const Project& project)
    : m_project(project), m_acquired(!busyProjects().contains(&project))
{
    if (m_acquired)
        busyProjects().insert(&project);
}

LongPassGuard::~LongPassGuard()
{
    // A guard that did not acquire the project leaves the first pass's hold in place.
    if (m_acquired)
        busyProjects().remove(&m_project);
}

bool LongPassGuard::isBusy(const Project& project)
{
    return busyProjects().contains(&project);
}
