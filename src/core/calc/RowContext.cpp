#include "core/calc/RowContext.h"

#include "core/Failure.h"
#include "core/calc/NumberText.h"

#include <QHash>
#include <QList>

namespace {

using CodeValue = QString (*)(const RowContext&);

const QHash<QString, CodeValue>& codeValues()
{
    static const QHash<QString, CodeValue> values = {
        {QStringLiteral("[MC]"), [](const RowContext& c) { return c.name; }},
        {QStringLiteral("[GG]"), [](const RowContext& c) { return c.size; }},
        {QStringLiteral("[DW]"), [](const RowContext& c) { return c.unit; }},
        {QStringLiteral("[WZ]"), [](const RowContext& c) { return c.location; }},
        {QStringLiteral("[XT]"), [](const RowContext& c) { return c.system; }},
        {QStringLiteral("[BZ]"), [](const RowContext& c) { return c.remark; }},
        {QStringLiteral("[LB]"), [](const RowContext& c) { return c.categoryCode; }},
        {QStringLiteral("[DEH]"), [](const RowContext& c) { return c.quotaCode; }},
        {QStringLiteral("[SL]"), [](const RowContext& c) { return formatNumber(c.quantity); }},
        {QStringLiteral("[A]"),
         [](const RowContext& c) { return formatNumber(c.geometry.numbers[0]); }},
        {QStringLiteral("[B]"),
         [](const RowContext& c) { return formatNumber(c.geometry.numbers[1]); }},
        {QStringLiteral("[C]"),
         [](const RowContext& c) { return formatNumber(c.geometry.numbers[2]); }},
        {QStringLiteral("[D]"),
         [](const RowContext& c) { return formatNumber(c.geometry.numbers[3]); }},
        {QStringLiteral("[E]"),
         [](const RowContext& c) { return formatNumber(c.geometry.numbers[4]); }},
        {QStringLiteral("[F]"),
         [](const RowContext& c) { return formatNumber(c.geometry.numbers[5]); }},
        {QStringLiteral("[DB]"),
         [](const RowContext& c) { return formatNumber(c.geometry.bigSide); }},
        {QStringLiteral("[XB]"),
         [](const RowContext& c) { return formatNumber(c.geometry.smallSide); }},
        {QStringLiteral("[ZC]"),
         [](const RowContext& c) { return formatNumber(c.geometry.perimeter); }},
        {QStringLiteral("[JMJ]"),
         [](const RowContext& c) { return formatNumber(c.geometry.sectionArea); }},
        {QStringLiteral("[BMJ]"),
         [](const RowContext& c) { return formatNumber(c.geometry.surfaceArea); }},
        {QStringLiteral("[JG1]"), [](const RowContext& c) { return formatNumber(c.results[0]); }},
        {QStringLiteral("[JG2]"), [](const RowContext& c) { return formatNumber(c.results[1]); }},
        {QStringLiteral("[JG3]"), [](const RowContext& c) { return formatNumber(c.results[2]); }},
        {QStringLiteral("[KZ]"), [](const RowContext& c) { return formatNumber(c.extension); }},
        {QStringLiteral("[ZL]"), [](const RowContext& c) { return formatNumber(c.weight); }},
        {QStringLiteral("[BH]"), [](const RowContext& c) { return formatNumber(c.wallThickness); }},
        {QStringLiteral("[BWHD]"),
         [](const RowContext& c) { return formatNumber(c.insulationThickness); }},
        {QStringLiteral("[MD]"), [](const RowContext& c) { return formatNumber(c.density); }},
        {QStringLiteral("[ZJSL]"),
         [](const RowContext& c) { return formatNumber(c.supportsPerMetre); }},
        {QStringLiteral("[ZJZL]"),
         [](const RowContext& c) { return formatNumber(c.supportWeight); }},
        {QStringLiteral("[WJ]"), [](const RowContext&) { return formatNumber(0); }},
    };
    return values;
}

// Word characters are ASCII letters, digits, ".", "[" and "]"; all others are operators.
bool isWordCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           c == u'.' || c == u'[' || c == u']';
}

// A piece ends where the character kind changes, before every "[" and after every "]".
QList<QStringView> splitPieces(QStringView formula)
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    for (qsizetype i = 1; i < formula.size(); ++i) {
        const bool kindChanges = isWordCharacter(formula[i]) != isWordCharacter(formula[i - 1]);
        if (kindChanges || formula[i] == u'[' || formula[i - 1] == u']') {
            pieces.append(formula.sliced(start, i - start));
            start = i;
        }
    }
    pieces.append(formula.sliced(start));
    return pieces;
}

} // namespace

QString RowContext::SubstituteCodes(const QString& formula) const
{
    if (formula.isEmpty())
        return QString();
    QString substituted;
    for (QStringView piece : splitPieces(formula)) {
        if (!piece.startsWith(u'[')) {
            substituted += piece;
            continue;
        }
        const CodeValue value = codeValues().value(piece.toString().toUpper(), nullptr);
        if (!value)
            throw Failure(QStringLiteral("未定义的系统变量: ") + piece.toString());
        substituted += value(*this);
    }
    return substituted;
}
