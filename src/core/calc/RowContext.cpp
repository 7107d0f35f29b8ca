/*
 * Replaces the bracketed codes of category formulas by the current row's values, and turns those
 * values into cache keys. A static table maps each upper-case code to an accessor that returns
 * either a text or a number. splitPieces cuts a formula into word and operator pieces, and every
 * "[" and "]" also marks a boundary. SubstituteCodes rebuilds the formula from these pieces,
 * swapping each piece that starts with "[" for its value. FormulaCodes resolves a formula's
 * accessors once, so key() can write a row's values as bytes without building text. Both paths
 * throw the same Failure for an unknown code.
 */
#include "core/calc/RowContext.h"

#include "core/Failure.h"
#include "core/calc/NumberText.h"

#include <QHash>
#include <QList>

namespace {

// A code's value: a text as it is, or a number written as the shortest decimal text.
struct CodeValue
{
    // Exactly one of the two pointers is set, since entries are built only through textCode or
    // numberCode.
    QString (*text)(const RowContext&) = nullptr;
    double (*number)(const RowContext&) = nullptr;

    QString substituted(const RowContext& context) const
    {
        // When `text` is null this calls `number` without checking it, which depends on the
        // one-of-two rule above.
        return text ? text(context) : formatNumber(number(context));
    }
};

CodeValue textCode(QString (*text)(const RowContext&))
{
    return {text, nullptr};
}

CodeValue numberCode(double (*number)(const RowContext&))
{
    return {nullptr, number};
}

const QHash<QString, CodeValue>& codeValues()
{
    using C = const RowContext&;
    // Built once on the first call. Keys are upper case, and codeValue upper-cases the piece
    // before lookup, so "[jg1]" finds "[JG1]".
    static const QHash<QString, CodeValue> values = {
        {QStringLiteral("[MC]"), textCode([](C c) { return c.name; })},
        {QStringLiteral("[GG]"), textCode([](C c) { return c.size; })},
        {QStringLiteral("[DW]"), textCode([](C c) { return c.unit; })},
        {QStringLiteral("[WZ]"), textCode([](C c) { return c.location; })},
        {QStringLiteral("[XT]"), textCode([](C c) { return c.system; })},
        {QStringLiteral("[BZ]"), textCode([](C c) { return c.remark; })},
        {QStringLiteral("[LB]"), textCode([](C c) { return c.categoryCode; })},
        {QStringLiteral("[DEH]"), textCode([](C c) { return c.quotaCode; })},
        {QStringLiteral("[SL]"), numberCode([](C c) { return c.quantity; })},
        {QStringLiteral("[A]"), numberCode([](C c) { return c.geometry.numbers[0]; })},
        {QStringLiteral("[B]"), numberCode([](C c) { return c.geometry.numbers[1]; })},
        {QStringLiteral("[C]"), numberCode([](C c) { return c.geometry.numbers[2]; })},
        {QStringLiteral("[D]"), numberCode([](C c) { return c.geometry.numbers[3]; })},
        {QStringLiteral("[E]"), numberCode([](C c) { return c.geometry.numbers[4]; })},
        {QStringLiteral("[F]"), numberCode([](C c) { return c.geometry.numbers[5]; })},
        {QStringLiteral("[DB]"), numberCode([](C c) { return c.geometry.bigSide; })},
        {QStringLiteral("[XB]"), numberCode([](C c) { return c.geometry.smallSide; })},
        {QStringLiteral("[ZC]"), numberCode([](C c) { return c.geometry.perimeter; })},
        {QStringLiteral("[JMJ]"), numberCode([](C c) { return c.geometry.sectionArea; })},
        {QStringLiteral("[BMJ]"), numberCode([](C c) { return c.geometry.surfaceArea; })},
        {QStringLiteral("[JG1]"), numberCode([](C c) { return c.results[0]; })},
        {QStringLiteral("[JG2]"), numberCode([](C c) { return c.results[1]; })},
        {QStringLiteral("[JG3]"), numberCode([](C c) { return c.results[2]; })},
        {QStringLiteral("[KZ]"), numberCode([](C c) { return c.extension; })},
        {QStringLiteral("[ZL]"), numberCode([](C c) { return c.weight; })},
        {QStringLiteral("[BH]"), numberCode([](C c) { return c.wallThickness; })},
        {QStringLiteral("[BWHD]"), numberCode([](C c) { return c.insulationThickness; })},
        {QStringLiteral("[MD]"), numberCode([](C c) { return c.density; })},
        {QStringLiteral("[ZJSL]"), numberCode([](C c) { return c.supportsPerMetre; })},
        {QStringLiteral("[ZJZL]"), numberCode([](C c) { return c.supportWeight; })},
        {QStringLiteral("[WJ]"), numberCode([](C) { return 0.0; })},
    };
    return values;
}

// Word characters are ASCII letters, digits, ".", "[" and "]"; all others are operators.
bool isWordCharacter(QChar c)
{
    // Only ASCII counts, so "Φ", CJK text, spaces and full-width signs all count as operator
    // characters.
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           c == u'.' || c == u'[' || c == u']';
}

// A piece ends where the character kind changes, before every "[" and after every "]".
QList<QStringView> splitPieces(QStringView formula)
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    // The loop starts at 1 because each boundary test compares a character with the one before it.
    for (qsizetype i = 1; i < formula.size(); ++i) {
        const bool kindChanges = isWordCharacter(formula[i]) != isWordCharacter(formula[i - 1]);
        // Example "[A]*2+[DB]": the kind changes at "*", "2", "+" and "[", giving "[A]", "*", "2",
        // "+", "[DB]". The bracket tests split "[A][B]" into "[A]" and "[B]", which would
        // otherwise be one unknown piece.
        if (kindChanges || formula[i] == u'[' || formula[i - 1] == u']') {
            pieces.append(formula.sliced(start, i - start));
            start = i;
        }
    }
    // The last piece is always appended, so an empty formula would give one empty piece; both
    // callers return early on empty input.
    pieces.append(formula.sliced(start));
    return pieces;
}

// The value of a piece that starts with "["; throws when it is no code.
const CodeValue& codeValue(QStringView piece)
{
    // An unclosed piece such as "[A" is not found and throws. The message shows the piece as the
    // user wrote it, not upper-cased.
    const auto found = codeValues().constFind(piece.toString().toUpper());
    if (found == codeValues().constEnd())
        throw Failure(QStringLiteral("未定义的系统变量: ") + piece.toString());
    // The reference points into the function-local static table, so it stays valid for the rest of
    // the program.
    return *found;
}

} // namespace

QString RowContext::SubstituteCodes(const QString& formula) const
{
    if (formula.isEmpty())
        return QString();
    QString substituted;
    // Pieces that do not start with "[" are copied verbatim, including spaces, numbers and
    // operators.
    for (QStringView piece : splitPieces(formula)) {
        if (piece.startsWith(u'['))
            substituted += codeValue(piece).substituted(*this);
        else
            substituted += piece;
    }
    return substituted;
}

// Codes are kept in formula order and repeats are kept, so a code used twice is written into the
// key twice.
FormulaCodes::FormulaCodes(const QString& formula)
{
    if (formula.isEmpty())
        return;
    for (QStringView piece : splitPieces(formula)) {
        if (piece.startsWith(u'[')) {
            const CodeValue& value = codeValue(piece);
            // Copies the two accessors, so later calls never look in the table again.
            m_codes.push_back({value.text, value.number});
        }
    }
}

void FormulaCodes::key(const RowContext& context, QByteArray& key) const
{
    key.resize(0); // keeps the room of the last key
    for (const Code& code : m_codes) {
        if (code.text) {
            const QString text = code.text(context);
            const qsizetype size = text.size();
            // The length prefix keeps neighbouring texts apart: "ab" then "c" gives a different
            // key from "a" then "bc".
            key.append(reinterpret_cast<const char*>(&size), sizeof size);
            key.append(reinterpret_cast<const char*>(text.constData()),
                       text.size() * qsizetype(sizeof(QChar)));
        } else {
            // The double's raw bytes stand in for its formatted text, which skips formatNumber on
            // every row.
            const double number = code.number(context);
            key.append(reinterpret_cast<const char*>(&number), sizeof number);
        }
    }
}
