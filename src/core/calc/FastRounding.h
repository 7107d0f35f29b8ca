#pragma once

// roundK (core/storage/Rounding.h) without writing a text for the usual case,
// for passes that round several numbers per row: the value is scaled and the
// half decided directly; a value too close to a half for that is left to roundK.
double roundKFast(long double value, int decimals);
