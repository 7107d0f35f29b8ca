#pragma once

#include "core/calc/SizeSpec.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

// The values of the detail row being calculated or summarised. Category
// formulas address them by bracketed codes such as "[DB]" or "[jg1]"; letter
// case does not matter. Cleared before each row.
struct RowContext
{
    QString name;                    // [MC]
    QString size;                    // [GG]
    QString unit;                    // [DW]
    QString location;                // [WZ]
    QString system;                  // [XT]
    QString remark;                  // [BZ]
    QString categoryCode;            // [LB]
    QString quotaCode;               // [DEH]
    double quantity = 0;             // [SL]: displayed quantity times the unit multiplier
    SizeSpec geometry;               // [A] to [F], [DB], [XB], [ZC], [JMJ], [BMJ]
    std::array<double, 3> results{}; // [JG1] to [JG3]
    double extension = 0;            // [KZ]
    double weight = 0;               // [ZL]
    double wallThickness = 0;        // [BH]
    double insulationThickness = 0;  // [BWHD], millimetres
    double density = 0;              // [MD]
    double supportsPerMetre = 0;     // [ZJSL]
    double supportWeight = 0;        // [ZJZL]
    // [WJ], the outer diameter, is always 0 for ducts.

    void clear() { *this = RowContext(); }

    // Replaces every code of a formula by its value: numbers as the shortest
    // decimal text, texts as they are. Throws Failure "未定义的系统变量: " and
    // the piece for a piece that starts with "[" but is no code.
    QString SubstituteCodes(const QString& formula) const;
};

// The codes one formula reads, sorted out once, so that the values a row
// gives them can key a cache of the formula's results.
class FormulaCodes
{
public:
    // Throws Failure as SubstituteCodes does for a piece that is no code.
    explicit FormulaCodes(const QString& formula);

    // The row's values of the codes, as bytes, into `key`: rows with equal
    // keys substitute the formula to the same text.
    void key(const RowContext& context, QByteArray& key) const;

private:
    struct Code
    {
        QString (*text)(const RowContext&);
        double (*number)(const RowContext&);
    };
    std::vector<Code> m_codes;
};
