#pragma once

#include "support/QtPrinters.h"

#include <QString>
#include <QTemporaryDir>

// A fresh temporary folder per test; removed with the object.
class TestFolder
{
public:
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Folder of the built executables and templates (set by ctest).
QString binaryFolder();
