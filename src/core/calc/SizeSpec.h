#pragma once

#include <QHash>
#include <QString>
#include <array>

// The numbers of a size text ("规格") and the duct geometry derived from them.
// Every value stays 0 when the text holds no number or more than six.
struct SizeSpec
{
    int count = 0;                   // number runs found in the text
    std::array<double, 6> numbers{}; // [A] to [F], in order of appearance
    double bigSide = 0;              // [DB]; the diameter of a round duct
    double smallSide = 0;            // [XB]
    double perimeter = 0;            // [ZC], millimetres
    double sectionArea = 0;          // [JMJ], square metres
    double surfaceArea = 0;          // [BMJ], for the whole row quantity
};

// Reads a size text such as "1000*630", "Φ800" or "1000*630*500": every run of
// digits and "." is a number, everything else separates. One number is a
// round duct, two a rectangular duct, three a plenum box. `quantity` is the
// row quantity [SL]. Throws Failure when a run is no number ("1.2.3", ".").
SizeSpec ParseSizeSpec(const QString& text, double quantity);

// ParseSizeSpec for a walk over many rows: each distinct text is read once.
class SizeSpecReader
{
public:
    SizeSpec read(const QString& text, double quantity);

private:
    static constexpr qsizetype kMostTextsKept = 4096; // a walk of all-distinct sizes stays small
    QHash<QString, SizeSpec> m_shapes;                // of each text, without a surface
};
