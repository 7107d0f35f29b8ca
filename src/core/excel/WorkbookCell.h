#pragma once

#include <QString>

// What a worksheet cell holds. A formula cell has the kind of the result that the program
// which saved the workbook computed (Empty when the formula gave an empty string).
enum class CellKind : quint8
{
    Empty,
    Text,
    Number,
    Boolean,
    Error,
};

// One cell of a worksheet as read from a workbook.
struct WorkbookCell
{
    CellKind kind = CellKind::Empty;
    bool isFormula = false;
    bool noResult = false; // a formula the saving program never computed: its value is unknown
    quint16 xf = 0;        // index of the cell's format record
    double number = 0;     // Number
    QString text;          // Text
    bool boolean = false;  // Boolean
    quint8 errorCode = 0;  // Error: the workbook's error code, for example 0x07 for #DIV/0!
};
