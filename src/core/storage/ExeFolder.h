#pragma once

#include <QString>

// The folder of the files the program ships beside itself: the blank template
// new.tvb, the library lbhd.tvb, the user guide and 请先阅读.txt. In the build
// tree and in an unpacked copy that is the program's own folder; an installed
// program finds them in its data folder (share/veltrano beside bin).
QString exeFolderFor(const QString& programFolder);

// exeFolderFor() of the running program's folder.
QString exeFolder();
