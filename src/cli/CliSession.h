#pragma once

#include "cli/StderrPrompter.h"
#include "cli/Verbs.h"
#include "core/storage/Workspace.h"

#include <optional>

class Document;
class Project;
class Table;

// A workspace for one CLI run: working copies in the user's working folder,
// the templates beside the executable, messages to stderr.
class CliSession
{
public:
    // A run that only reads takes no lock and never saves: it reads the file as
    // last saved, also while another program holds it.
    enum class Access
    {
        Change,
        Read
    };
    explicit CliSession(CliIo& io, Access access = Access::Change);

    // Opens FILE through a working copy; nullptr (message printed) on failure.
    Project* open(const QString& path);
    // Opens FILE and finds one of its tables; nullptr (message printed) on failure.
    Table* openTable(const QString& path, const QString& tableName);
    // True (message printed) when an output file would replace a project this session opened.
    bool refusesOutput(const QString& path);
    // Writes the project back to the file it was opened from; a protected
    // document only when the protection password was given.
    bool save(Project& project);
    // Whether the run may write the project: it is not protected, or the
    // protection password was given.
    bool mayChange(Project& project);

    // The document of a project this session opened: its changes go through it.
    Document& document(Project& project) { return *m_workspace.document(project); }
    StderrPrompter& prompter() { return m_prompter; }
    Workspace& workspace() { return m_workspace; }
    CliIo& io() { return m_io; }

private:
    CliIo& m_io;
    StderrPrompter m_prompter;
    Workspace m_workspace;
    std::optional<std::optional<QString>> m_protectionPassword; // once read from the input
    std::optional<QString> protectionPassword(Project& project);
};

// Reports a failure the way the program's error box would, and returns 1.
int reportFailure(CliIo& io, const QString& message);
