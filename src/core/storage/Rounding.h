#pragma once

// Numbers as an estimator reads them: a computed value is first taken to its
// 15 significant decimal digits, the digits its display shows and a
// spreadsheet's ROUND works on, so that 2.675 (held as 2.67499999...) counts
// as the decimal 2.675.

// Rounds for storage to `decimals` places ("0", "0.00", ...) after reading the
// value at 15 significant digits, halves away from zero: 98.175 gives 98.18,
// 1.005 gives 1.01, -2.675 gives -2.68. The result is the double nearest the
// rounded decimal. Throws Failure("运算溢出.") for a value no double holds.
double roundK(long double value, int decimals);

// The double nearest the value's 15-significant-digit decimal, for sums that
// are stored: 417956.9600000011 is stored as 417956.96. Throws like roundK.
double roundSignificant(long double value);

// Throws Failure("运算溢出.") unless the value is finite as a double.
double requireFiniteDouble(long double value);
