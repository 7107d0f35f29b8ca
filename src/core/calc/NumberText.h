#pragma once

#include <QString>

// A number as it is written into texts: the shortest decimal text with at most 15 significant
// digits and "." as decimal point, such as "8.2" or "0.333333333333333". An exponent ("1E15",
// "1.5E-7") is written only below 1E-5 and from 1E15 on, where 15 digits no longer fill the
// integer part or leading zeros would take over.
QString formatNumber(double value);
