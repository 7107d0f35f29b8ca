#pragma once

// Report layouts for rows of long texts: the template columns of each report
// kind (for the distribution list, columns as wide as a project's), and print
// settings with long names in the header.
#include "core/reports/ReportLayout.h"

#include <memory>

inline QList<ReportColumn> longTextColumns(ReportKind kind)
{
    if (kind != ReportKind::Distribution)
        return ReportLayout::templateColumns(kind);
    auto width = [](double chars) { return ReportLayout::pixelsToTenthMillimetres(chars * 8); };
    return {{QStringLiteral("No"), QStringLiteral("#"), width(4), Qt::AlignHCenter},
            {QStringLiteral("名称"), QStringLiteral("zmm"), width(20), Qt::AlignLeft},
            {QStringLiteral("规格"), QStringLiteral("gg"), width(16), Qt::AlignLeft},
            {QStringLiteral("总数量"), QStringLiteral("sl"), width(10), Qt::AlignRight},
            {QStringLiteral("地下一层"), QStringLiteral("a"), width(12), Qt::AlignRight},
            {QStringLiteral("PF-B1-03排烟系统"), QStringLiteral("b"), width(6), Qt::AlignRight}};
}

inline ReportLayout longTextLayout(ReportKind kind, int fontSize, int rowHeight,
                                   std::shared_ptr<ReportSource> rows)
{
    PrintSettings settings;
    settings.fontSize = fontSize;
    settings.rowHeight = rowHeight;
    settings.projectName = QStringLiteral("某综合楼通风空调及防排烟工程");
    settings.compiler = QStringLiteral("张三");
    settings.organisation = QStringLiteral("某某建筑设计研究院有限公司");
    return ReportLayout(kind, settings, longTextColumns(kind), std::move(rows));
}
