/*
 * Builds the database files that ship beside the executable. createEmpty first clears the database
 * files at the path, then creates the given tables in one transaction. writeBlankTemplate builds
 * every project table that way and then, on a second connection, adds the duct categories and
 * default options in one transaction. It then compacts the file, closes it, and only then writes
 * the signature, throwing Failure if that write fails. writeCategoryLibrary builds only the
 * library tables and fills them with the same categories.
 */
#include "core/storage/Templates.h"

#include "core/Failure.h"
#include "core/storage/Database.h"
#include "core/storage/Options.h"
#include "core/storage/ProjectFile.h"
#include "core/storage/Schema.h"
#include "core/storage/Table.h"

#include <QFile>

namespace {

// One size band of a duct category; see DefaultCategories.md for the sources.
struct Band
{
    // above and upTo bound a band's size range; the other fields fill each item's columns, with
    // the thickness taken from airConditioning or smokeExhaust according to the category.
    double above, upTo, airConditioning, smokeExhaust, supportsPerMetre, supportWeight;
};

constexpr Band kBands[] = {
    {0, 320, 0.5, 0.75, 0.25, 1.7},    {320, 400, 0.6, 0.75, 0.25, 2.2},
    {400, 450, 0.6, 0.75, 0.34, 2.2},  {450, 630, 0.6, 0.75, 0.34, 2.6},
    {630, 1000, 0.75, 1.0, 0.34, 3.4}, {1000, 1250, 1.0, 1.0, 0.34, 4.6},
    {1250, 2000, 1.0, 1.2, 0.34, 6.2}, {2000, 4000, 1.2, 1.2, 0.34, 9.5},
};

struct DuctCategory
{
    const char* code;
    bool smokeExhaust;
    int insulation;
};

// Each category adds one tplb record and one tphd record per band: two categories times eight
// bands gives sixteen items.
constexpr DuctCategory kCategories[] = {{"空调风管", false, 30}, {"防排烟风管", true, 0}};

void addCategories(Database& db)
{
    Table categories, items;
    categories.open(db, QStringLiteral("tplb"));
    items.open(db, QStringLiteral("tphd"));
    for (const DuctCategory& category : kCategories) {
        const QString code = QString::fromUtf8(category.code);
        categories.appendRecord({code, code, QStringLiteral("风管类"), 2,
                                 QStringLiteral("通风空调"), QVariant(), QStringLiteral("[db]"),
                                 QStringLiteral("δ"), QStringLiteral("[jg1]"),
                                 QStringLiteral("[jg2]"), QVariant()});
        for (const Band& band : kBands) {
            // For the band {630, 1000}, the smoke-exhaust category gets 1.0 and the
            // air-conditioning one gets 0.75.
            const double thickness =
                category.smokeExhaust ? band.smokeExhaust : band.airConditioning;
            items.appendRecord({code, thickness, QVariant(), band.above, band.upTo, QVariant(),
                                QVariant(), QVariant(), category.insulation, 7.85,
                                band.supportsPerMetre, band.supportWeight, QVariant()});
        }
    }
}

void addDefaultOptions(Database& db)
{
    Table options;
    options.open(db, QStringLiteral("userset"));
    for (const OptionDef& def : Options::all())
        options.appendRecord({def.key, def.defaultValue});
    // The end key goes in after every option's default, as the last record.
    options.appendRecord({Options::endKey(), true});
}

void createEmpty(const QString& path, const QList<TableDef>& tables)
{
    ProjectFile::removeDatabaseFiles(path);
    Database db(path);
    // SQLite will not change the journal mode inside a transaction, so it is set before the
    // transaction opens.
    db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    Transaction transaction(db);
    for (const TableDef& table : tables)
        db.exec(table.createStatement());
    transaction.commit();
}

} // namespace

namespace Templates {

void createProjectDatabase(const QString& path)
{
    createEmpty(path, Schema::projectTables());
}

void writeBlankTemplate(const QString& path)
{
    createProjectDatabase(path);
    {
        Database db(path);
        Transaction transaction(db);
        addCategories(db);
        addDefaultOptions(db);
        transaction.commit();
        db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        // VACUUM cannot run inside a transaction, so it comes after the commit; the block then
        // closes the connection before the signature is written.
        db.exec(QStringLiteral("VACUUM"));
    }
    if (!ProjectFile::writeSignature(path))
        throw Failure(QStringLiteral("保存文件出错！"));
}

void writeCategoryLibrary(const QString& path)
{
    QList<TableDef> tables;
    for (const QString& name : Schema::libraryTables())
        tables.append(*Schema::find(name));
    createEmpty(path, tables);
    Database db(path);
    Transaction transaction(db);
    addCategories(db);
    transaction.commit();
    db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
}

} // namespace Templates
