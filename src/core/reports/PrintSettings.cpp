/*
 * Moves print settings between a Project's string parameters and PrintSettings, and builds the
 * text lines the reports print from them. fromProject reads every setting and clamps the two sizes
 * to their ranges. storeIn writes back only the edited values, as strings that a later fromProject
 * reads again.
 */
#include "core/reports/PrintSettings.h"

#include "core/storage/Project.h"

#include <algorithm>

namespace {

// Surrounding spaces are ignored, a value outside the range is clamped, and text that is not a
// whole number gives the fallback. For a font size, " 12 " gives 12, "20" gives 15, and "9.5" or
// an empty text gives 9.
int boundedNumber(const QString& text, int fallback, int low, int high)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::clamp(value, low, high) : fallback;
}

} // namespace

PrintSettings PrintSettings::fromProject(const Project& project)
{
    PrintSettings s;
    s.projectName = project.param(QStringLiteral("prngcname"));
    s.compiler = project.param(QStringLiteral("bianzhiren"));
    s.compileDate = project.param(QStringLiteral("bianzhidate"));
    s.organisation = project.param(QStringLiteral("prngsname"));
    // Only the exact text "1" sets the flag, so a missing parameter prints no organisation even
    // though the struct defaults to true.
    s.printOrganisation = project.param(QStringLiteral("isprngs")) == QLatin1String("1");
    s.fontSize =
        boundedNumber(project.param(QStringLiteral("prntfontsize")), 9, kMinFontSize, kMaxFontSize);
    s.rowHeight = boundedNumber(project.param(QStringLiteral("prntrowsize")), 28, kMinRowHeight,
                                kMaxRowHeight);
    s.appendThicknessChart = project.param(QStringLiteral("prnthzchart")) == QLatin1String("1");
    // In progress mode the summary caption comes from another parameter; storeIn writes neither
    // caption back.
    const bool progress = project.option(QStringLiteral("isbfs"));
    s.summaryCaption =
        project.param(progress ? QStringLiteral("hzbbfscapstr") : QStringLiteral("hzbcapstr"));
    s.distributionCaption = project.param(QStringLiteral("ylbcapstr"));
    return s;
}

void PrintSettings::storeIn(Project& project) const
{
    project.setParam(QStringLiteral("prngcname"), projectName);
    project.setParam(QStringLiteral("bianzhiren"), compiler);
    project.setParam(QStringLiteral("bianzhidate"), compileDate);
    project.setParam(QStringLiteral("prngsname"), organisation);
    project.setParam(QStringLiteral("isprngs"),
                     printOrganisation ? QStringLiteral("1") : QStringLiteral("0"));
    project.setParam(QStringLiteral("prnthzchart"),
                     appendThicknessChart ? QStringLiteral("1") : QStringLiteral("0"));
    project.setParam(QStringLiteral("prntfontsize"), QString::number(fontSize));
    project.setParam(QStringLiteral("prntrowsize"), QString::number(rowHeight));
}

QString PrintSettings::compilerLine() const
{
    // With a name, eight spaces separate it from the date label; without one, fourteen spaces
    // stand in its place.
    if (!compiler.isEmpty())
        return QStringLiteral("编制人:") + compiler + QString(8, QLatin1Char(' ')) +
               QStringLiteral("编制日期:") + compileDate;
    return QStringLiteral("编制人:") + QString(14, QLatin1Char(' ')) + QStringLiteral("编制日期:") +
           compileDate;
}

QString PrintSettings::captionSuffix(const QString& caption)
{
    const qsizetype open = caption.indexOf(QLatin1Char('('));
    const qsizetype close = caption.indexOf(QLatin1Char(')'));
    // Only ASCII parentheses count. With no ')', or a ')' before the '(', there is no suffix.
    // "汇总表(一)" gives "(一)", and "a)b(c" gives nothing.
    if (open < 0 || close < open)
        return QString();
    return caption.mid(open, close - open + 1);
}
