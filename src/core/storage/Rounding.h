#pragma once

// Rounds for storage the way a number is formatted with K decimals ("0",
// "0.00", ...) and read back: halves away from zero, decided on the exact
// binary value, so 2.675 (stored as 2.67499999...) gives 2.67.
double roundK(long double value, int decimals);
