#pragma once

#include "core/storage/Document.h"

#include <QList>
#include <QString>
#include <memory>

class Progress;
class Prompter;

// The `color` of a row whose size finds no match item.
inline constexpr int kUnmatchedColor = 18;

// How a calculation pass ended. Only Completed lets the summary be enabled.
enum class CalculationResult
{
    Completed, // every visible detail row was computed
    Stopped,   // a match error, a size the duct shapes do not fit, or "否" to a row without match
    Cancelled, // "取消(&C)" in the progress window; the row that was current is current again
    Failed,    // an error was raised (evaluator, undefined code, size number) and shown
    Busy,      // a pass or summary of the project was already running; nothing was done
};

// "计算": computes every visible detail row, in the detail table's order, as a
// duct of the category whose code is `categoryCode` (see ActiveCategoryCode)
// and writes its quota code, result label, sheet thickness, duct area,
// insulation volume, extension value and the marker `color` 18 of a row whose
// size finds no match item. The pass runs in one transaction and keeps every
// row computed before a stop. A progress window appears for more than five
// rows; messages, questions and errors go to the prompter. What it writes is
// one undoable step of the document, "计算工程量"; a completed pass allows
// the summary.
// Live results: computes the rows with these keys by the same rules, quietly
// (no progress, no question; a row that cannot be computed keeps empty
// results, one without a match item is marked 18), as part of the open step.
// Returns the number of rows without a match item.
int RecalculateRows(Document& document, const QString& categoryCode, const QList<qint64>& rowids);
// The same rules for rows about to be written, for the document's live results.
std::unique_ptr<Document::RowResults> MakeRowResults(Document& document,
                                                     const QString& categoryCode);

CalculationResult RunCalculationPass(Document& document, const QString& categoryCode,
                                     Prompter& prompter, Progress& progress);
