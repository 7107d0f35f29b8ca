/*
 * Returns the project's direct child Document, creating one parented to the project when none
 * exists yet.
 */
#include "support/TestDocuments.h"

#include "core/storage/Document.h"
#include "core/storage/Project.h"

Document& documentOf(Project& project)
{
    if (auto* document = project.findChild<Document*>(QString(), Qt::FindDirectChildrenOnly))
        return *document;
    return *new Document(project, &project);
}
