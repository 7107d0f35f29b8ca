#pragma once

#include "core/calc/QuantityEvaluation.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <memory>

// A match item as a test writes it into `tphd`.
struct ItemRow
{
    QString category;
    double thickness = 0;          // Ggs
    double above = 0;              // Fwx
    double upTo = 0;               // Fwd
    QString quotaCode = QString(); // Deh
    int insulation = 0;            // Bwhd
    double supportsPerMetre = 0;
    QString extension = QString(); // Extgs
    QVariant ggt = QVariant();
};

// A detail row as a test writes it into `tpgcl`; results start as the old ones.
struct DetailRow
{
    QString size;     // Gg
    QString quantity; // Slmx
    QVariant multiplier = 1.0;
    QVariant unitMultiplier = 1.0;
    QVariant color = QVariant();
    QString location = QString();
    double oldResult = 9; // Jssl1, Jssl2, Jssl3 and Ext before the pass
    QString name = QStringLiteral("风管");
};

// A fresh project database with the real evaluator and no categories.
class CalcProject : public ::testing::Test
{
protected:
    void SetUp() override { openFreshProject(); }

    // Each call starts over with a new file.
    void openFreshProject()
    {
        project.reset();
        path = folder.file(QStringLiteral("p%1.tvp").arg(++m_files));
        Templates::createProjectDatabase(path);
        project = std::make_unique<Project>(path);
        installQuantityEvaluator(*project);
    }

    void addCategory(const QString& code, const QString& matchFormula,
                     const QString& extension = QString())
    {
        Table& t = project->categories();
        t.append();
        t.setValue(QStringLiteral("Dh"), code);
        t.setValue(QStringLiteral("Mc"), code);
        t.setValue(QStringLiteral("Dependgs"), matchFormula);
        t.setValue(QStringLiteral("Extgs"), extension);
        t.post();
    }

    void addItem(const ItemRow& item)
    {
        Table& t = project->matchItems();
        t.append();
        t.setValue(QStringLiteral("Dh"), item.category);
        t.setValue(QStringLiteral("Ggs"), item.thickness);
        t.setValue(QStringLiteral("Ggt"), item.ggt);
        t.setValue(QStringLiteral("Fwx"), item.above);
        t.setValue(QStringLiteral("Fwd"), item.upTo);
        t.setValue(QStringLiteral("Deh"), item.quotaCode);
        t.setValue(QStringLiteral("Bwhd"), item.insulation);
        t.setValue(QStringLiteral("Md"), 7.85);
        t.setValue(QStringLiteral("Zjsl"), item.supportsPerMetre);
        t.setValue(QStringLiteral("Zjzl"), 1.7);
        t.setValue(QStringLiteral("Extgs"), item.extension);
        t.post();
    }

    // Returns the row's bookmark.
    Table::Bookmark addRow(const DetailRow& row)
    {
        Table& t = project->detail();
        t.append();
        t.setValue(QStringLiteral("Mc"), row.name);
        t.setValue(QStringLiteral("Gg"), row.size);
        t.setValue(QStringLiteral("Slmx"), row.quantity);
        t.setValue(QStringLiteral("Cs"), row.multiplier);
        t.setValue(QStringLiteral("Dwbs"), row.unitMultiplier);
        t.setValue(QStringLiteral("color"), row.color);
        t.setValue(QStringLiteral("Wz"), row.location);
        t.setValue(QStringLiteral("Deh"), QStringLiteral("OLD"));
        t.setValue(QStringLiteral("Jslb"), QStringLiteral("old"));
        for (const char* field : {"Jssl1", "Jssl2", "Jssl3", "Ext"})
            t.setValue(QString::fromLatin1(field), row.oldResult);
        t.post();
        return t.bookmark();
    }

    // A stored value of a visible detail row, without moving the current row.
    QVariant valueOf(Table::Bookmark row, const char* field)
    {
        const Table& t = project->detail();
        for (int i = 0; i < t.viewSize(); ++i) {
            if (t.viewRow(i).rowid == row)
                return t.rowValue(t.viewRow(i), t.requireField(QString::fromLatin1(field)));
        }
        ADD_FAILURE() << "row " << row << " is not visible";
        return QVariant();
    }

    TestFolder folder;
    QString path;
    std::unique_ptr<Project> project;

private:
    int m_files = 0;
};
