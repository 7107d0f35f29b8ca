// Quantity expressions typed the Chinese way are stored in ASCII wherever a
// row gets one: the grid's cell, the entry dialog and the batch edit.
#include "../calc/CalcProjectFixture.h"
#include "core/calc/ExpressionText.h"
#include "core/editing/BatchChanges.h"
#include "core/editing/RecordEntry.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"

#include <gtest/gtest.h>

namespace {

// A typed form of a quantity expression, the ASCII text it must be stored as, and the value the
// project evaluates it to.
struct TypedCase
{
    QString typed;
    QString stored;
    double value;
};

const QList<TypedCase>& typedCases()
{
    // Built once on first use. The cases cover full-width digits and operators, ×, ÷, a mix of
    // both widths, and a plain ASCII case that has to pass through unchanged.
    static const QList<TypedCase> cases = {
        {QStringLiteral("（5+6）*8"), QStringLiteral("(5+6)*8"), 88},
        {QStringLiteral("5×6"), QStringLiteral("5*6"), 30},
        {QStringLiteral("12÷4"), QStringLiteral("12/4"), 3},
        {QStringLiteral("１２．５"), QStringLiteral("12.5"), 12.5},
        {QStringLiteral("（１＋２）＊３－４／２"), QStringLiteral("(1+2)*3-4/2"), 7},
        {QStringLiteral("(2＋3）×1.5÷(０.5)"), QStringLiteral("(2+3)*1.5/(0.5)"), 15},
        {QStringLiteral("7*8"), QStringLiteral("7*8"), 56},
    };
    return cases;
}

class TypedExpressions : public CalcProject
{
protected:
    QString storedExpression(int row)
    {
        const Table& detail = project->detail();
        // Reads the Slmx text of the row at view position row.
        return detail.rowValue(detail.viewRow(row), detail.requireField(QStringLiteral("Slmx")))
            .toString();
    }
};

TEST(ExpressionText, FullWidthFormsAndTimesAndDivideBecomeAscii)
{
    for (const TypedCase& c : typedCases())
        EXPECT_EQ(asciiExpression(c.typed), c.stored) << c.typed.toStdString();
    // Letters, blanks and other characters are the evaluator's to judge.
    EXPECT_EQ(asciiExpression(QStringLiteral("ａｂ　x")), QStringLiteral("ａｂ　x"));
    // enteredValue converts only for the Slmx column, matching its name whatever the case; Gg
    // keeps ×, and a null value stays null.
    EXPECT_EQ(enteredValue(QStringLiteral("slmx"), QStringLiteral("5×6")), QStringLiteral("5*6"));
    EXPECT_EQ(enteredValue(QStringLiteral("Gg"), QStringLiteral("5×6")), QStringLiteral("5×6"));
    EXPECT_EQ(enteredValue(QStringLiteral("Slmx"), QVariant()), QVariant());
}

TEST_F(TypedExpressions, EntryDialogStoresTheAsciiForm)
{
    RecordEntry entry;
    entry.bind(&documentOf(*project));
    ScriptedPrompter prompter;
    // Each add appends one row to a table that starts empty, so case i is read back from view row
    // i.
    for (int i = 0; i < typedCases().size(); ++i) {
        const TypedCase& c = typedCases()[i];
        entry.setText(EntryField::Size, QStringLiteral("500"));
        entry.setText(EntryField::Expression, c.typed);
        ASSERT_TRUE(entry.add(prompter)) << c.typed.toStdString();
        EXPECT_EQ(storedExpression(i), c.stored);
        EXPECT_EQ(project->evaluate(storedExpression(i)), c.value);
    }
}

TEST_F(TypedExpressions, BatchEditStoresTheAsciiForm)
{
    Table& detail = project->detail();
    detail.append();
    detail.setValue(QStringLiteral("Slmx"), QStringLiteral("1"));
    detail.post();
    const int slmx = detail.requireField(QStringLiteral("Slmx"));
    for (const TypedCase& c : typedCases()) {
        // Each round overwrites the Slmx of the single row with the next typed form, so row 0
        // always holds the latest case.
        BatchChanges::replace(*project, BatchChanges::rowsToChange(detail, {}, 1), slmx, c.typed,
                              QString());
        EXPECT_EQ(storedExpression(0), c.stored);
        EXPECT_EQ(project->evaluate(storedExpression(0)), c.value);
    }
}

} // namespace
