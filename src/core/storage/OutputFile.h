#pragma once

#include <QString>
#include <memory>

class QTemporaryFile;
class Workspace;

// An output file (a PDF, a workbook) replaced whole or not at all: the writer fills a
// temporary sibling of the target, which is flushed to disk and renamed over the target only
// when complete. A failed or killed write leaves the previous file as it was; a symbolic link
// is followed, and the replaced file keeps its permission bits. A read-only target is not
// replaced.
class OutputFile
{
public:
    explicit OutputFile(const QString& target);
    ~OutputFile(); // a temporary file not committed is removed

    // False when no temporary file can be made beside the target.
    bool isOpen() const { return !m_temporaryPath.isEmpty(); }
    // Where the writer writes.
    const QString& temporaryPath() const { return m_temporaryPath; }
    // Flushes the written temporary file to disk and renames it over the target.
    bool commit();
    // The user's message when the file was not written: "无法写入文件 …" when nothing could be
    // written beside the target, else the message of a failed save.
    QString errorText() const;

private:
    QString m_target; // the file replaced, a link resolved
    QString m_temporaryPath;
    std::unique_ptr<QTemporaryFile> m_temporary;
};

// The message refusing an output file that is the stored file or the working copy of a
// project open in the workspace, by any spelling or link; empty for any other file. Checked
// before anything is written, so that an output never replaces a project.
QString refusedOutputText(const Workspace& workspace, const QString& path);
