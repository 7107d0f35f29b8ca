#pragma once

#include <QString>

class Project;

// A project's print settings, kept in `prjparam` and handed to the reports as
// their variables.
struct PrintSettings
{
    QString projectName;               // prngcname
    QString compiler;                  // bianzhiren
    QString compileDate;               // bianzhidate
    QString organisation;              // prngsname
    bool printOrganisation = true;     // isprngs
    bool appendThicknessChart = false; // prnthzchart: the summary report ends with the chart
    int fontSize = 9;                  // prntfontsize, points
    int rowHeight = 28;                // prntrowsize, screen pixels
    QString summaryCaption;            // hzbcapstr, or hzbbfscapstr in progress mode
    QString distributionCaption;       // ylbcapstr

    static constexpr int kMinFontSize = 6;
    static constexpr int kMaxFontSize = 15;
    static constexpr int kMinRowHeight = 10;
    static constexpr int kMaxRowHeight = 50;

    static PrintSettings fromProject(const Project& project);
    // Copies the values the settings dialog edits back into the project's
    // parameters; they reach the file with the next save.
    void storeIn(Project& project) const;

    // Report variables.
    QString printName() const { return projectName; }
    QString organisationLine() const { return printOrganisation ? organisation : QString(); }
    QString captionSuffix() const { return captionSuffix(summaryCaption); }
    QString compilerLine() const;

    // The part of a caption from its first "(" to its first ")" inclusive.
    static QString captionSuffix(const QString& caption);
};
