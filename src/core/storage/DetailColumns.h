/*
 * Looks up each detail-table column's position once, by the name it has in the file, and keeps the
 * positions as plain integer fields. Code that walks many rows can then read a column by its
 * stored position instead of searching for its name on every row.
 */
#pragma once

#include "core/storage/Table.h"

// Positions of the detail table's (`tpgcl`) columns, resolved once so that
// passes over 100,000 rows never look a column up by name per row.
struct DetailColumns
{
    // Every position comes from the table's requireField, called with that column's name in the
    // file. The row-number and key columns are not looked up here.
    explicit DetailColumns(const Table& detail)
        : code(detail.requireField(QStringLiteral("Isjs"))),
          quotaCode(detail.requireField(QStringLiteral("Deh"))),
          name(detail.requireField(QStringLiteral("Mc"))),
          size(detail.requireField(QStringLiteral("Gg"))),
          expression(detail.requireField(QStringLiteral("Slmx"))),
          multiplier(detail.requireField(QStringLiteral("Cs"))),
          quantity(detail.requireField(QStringLiteral("sl"))),
          unitMultiplier(detail.requireField(QStringLiteral("Dwbs"))),
          unit(detail.requireField(QStringLiteral("Dw"))),
          location(detail.requireField(QStringLiteral("Wz"))),
          system(detail.requireField(QStringLiteral("Xt"))),
          remark(detail.requireField(QStringLiteral("Bz"))),
          label(detail.requireField(QStringLiteral("Jslb"))),
          thickness(detail.requireField(QStringLiteral("Jssl1"))),
          area(detail.requireField(QStringLiteral("Jssl2"))),
          insulation(detail.requireField(QStringLiteral("Jssl3"))),
          extension(detail.requireField(QStringLiteral("Ext"))),
          color(detail.requireField(QStringLiteral("color")))
    {
    }

    // Each field holds the position requireField returned for the name in its initializer.
    int code, quotaCode, name, size, expression, multiplier, quantity, unitMultiplier, unit,
        location, system, remark, label, thickness, area, insulation, extension, color;
};
