#pragma once

// roundK (core/storage/Rounding.h) without writing a text for the usual case,
// for passes that round several numbers per row: the value is scaled and the
// half decided directly, also where the 15-significant-digit reading makes a
// near half an exact one; a value too close to tell is left to roundK.
double roundKFast(long double value, int decimals);
