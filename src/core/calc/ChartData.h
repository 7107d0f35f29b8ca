#pragma once

#include <QList>
#include <QString>
#include <optional>

class Project;

// What a quantity chart groups by.
enum class ChartKind
{
    Thickness, // "δ" + sheet thickness, in thickness order
    Location,  // `Wz`, largest first
    System,    // `Xt`, largest first
    Name,      // `Mc`, largest first
    Progress,  // the progress table's lines: completed and remaining share
};

// The summed result a chart shows (not used by the progress chart).
enum class ChartField
{
    Area,          // `Jssl2`, ㎡
    Insulation,    // `Jssl3`, 立米
    SupportWeight, // quantity × supports per metre × support weight, ㎏
};

// One bar: its caption, its value and the detail rows it sums, so that a
// click can show exactly those rows.
struct ChartBar
{
    QString label;
    double value = 0;     // the summed field; in the progress chart the completed share (％)
    double remaining = 0; // progress chart: 100 − the completed share, never below 0
    QList<qint64> rows;   // detail rows (rowids), in the detail table's order
};

// The numbers of one chart, drawn from the rows the summary would read: the
// visible detail rows with the summary's rounding of each contribution, or
// the lines of the progress table.
struct ChartData
{
    ChartKind kind = ChartKind::Thickness;
    ChartField field = ChartField::Area;
    QString title;     // such as "各厚度风管面积(㎡)", with the filter in brackets
    QString valueAxis; // such as "面积(㎡)"
    QList<ChartBar> bars;
    // Progress chart: the overall completed share (％); else the sum of all bars.
    double total = 0;
    // Shown in place of the chart when it has no bar.
    QString hint;

    bool isEmpty() const { return bars.isEmpty(); }
    bool isHorizontal() const { return kind != ChartKind::Thickness; }
};

// Charts by location, system and name show their largest groups and one bar
// "其他" for the rest.
constexpr int kChartTopBars = 20;

// The chart of the project's visible detail rows (or of its progress table)
// for the duct category `categoryCode`. Rows are read as the summary reads
// them: nothing is asked and nothing written; a row whose support weight
// cannot be matched is left out of that chart. `filterDescription` names the
// view's filter in the title while the detail table is filtered.
ChartData BuildChart(Project& project, const QString& categoryCode, ChartKind kind,
                     ChartField field = ChartField::Area,
                     const QString& filterDescription = QString());

// Names as the command line spells them: "thickness", "location", "system",
// "name", "progress"; "area", "insulation", "weight".
std::optional<ChartKind> chartKindNamed(const QString& name);
std::optional<ChartField> chartFieldNamed(const QString& name);

// "按厚度", "按所在位置", "按所在系统", "按名称", "完成进度".
QString chartKindCaption(ChartKind kind);
// "风管面积", "保温体积", "支吊架重量".
QString chartFieldCaption(ChartField field);
