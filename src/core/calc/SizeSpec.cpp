#include "core/calc/SizeSpec.h"

#include "core/Failure.h"
#include "core/calc/FastRounding.h"

#include <QList>
#include <algorithm>
#include <charconv>

namespace {

constexpr int kMostNumbers = 6;

bool isNumberCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'.';
}

QList<QStringView> numberRuns(const QString& text)
{
    QList<QStringView> runs;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inRun = i < text.size() && isNumberCharacter(text[i]);
        if (inRun && start < 0)
            start = i;
        else if (!inRun && start >= 0) {
            runs.append(QStringView(text).sliced(start, i - start));
            start = -1;
        }
    }
    return runs;
}

// A run converts when it has one point at most and a digit before or after it.
double convertRun(QStringView run, const QString& text)
{
    const QByteArray latin = run.toLatin1();
    double value = 0;
    const char* end = latin.constData() + latin.size();
    const auto [stop, error] =
        std::from_chars(latin.constData(), end, value, std::chars_format::fixed);
    if (run.count(u'.') > 1 || error != std::errc() || stop != end)
        throw Failure(QStringLiteral("规格“") + text + QStringLiteral("”中的“") + run.toString() +
                      QStringLiteral("”不是有效的数字"));
    return value;
}

// Computed in extended precision; roundK keeps what a K-decimal display shows.
// The sides, perimeter and section: what the text alone gives.
void deriveShape(SizeSpec& size)
{
    const auto first = size.numbers.begin();
    const auto last = first + size.count;
    size.bigSide = *std::max_element(first, last);
    size.smallSide = *std::min_element(first, last);
    const long double a = size.numbers[0], b = size.numbers[1];
    switch (size.count) {
    case 1: // round duct: 3.14159 for perimeter and section
        size.perimeter = roundKFast(3.14159L * a, 0);
        size.sectionArea = roundKFast(3.14159L * a * a / 4000000, 3);
        break;
    case 2: // rectangular duct
        size.perimeter = double((a + b) * 2);
        size.sectionArea = roundKFast(a * b / 1000000, 3);
        break;
    default: // a plenum box has no perimeter or section; more numbers no duct shape
        break;
    }
}

// The surface of the row quantity of the shape.
SizeSpec withSurface(SizeSpec size, long double quantity)
{
    const long double a = size.numbers[0], b = size.numbers[1], c = size.numbers[2];
    switch (size.count) {
    case 1: // round duct: 3.1416 for the surface
        size.surfaceArea = roundKFast(3.1416L * a / 1000 * quantity, 2);
        break;
    case 2:
        size.surfaceArea = roundKFast((a + b) * 2 / 1000 * quantity, 2);
        break;
    case 3: // plenum box: six faces
        size.surfaceArea = roundKFast(
            (a * b * 2 / 1000000 + b * c * 2 / 1000000 + a * c * 2 / 1000000) * quantity, 2);
        break;
    default:
        break;
    }
    return size;
}

// The count, the numbers and the shape; the surface stays 0.
SizeSpec readShape(const QString& text)
{
    SizeSpec size;
    const QList<QStringView> runs = numberRuns(text);
    size.count = int(runs.size());
    if (size.count == 0 || size.count > kMostNumbers)
        return size;
    for (int i = 0; i < size.count; ++i)
        size.numbers[i] = convertRun(runs[i], text);
    deriveShape(size);
    return size;
}

} // namespace

SizeSpec ParseSizeSpec(const QString& text, double quantity)
{
    return withSurface(readShape(text), quantity);
}

SizeSpec SizeSpecReader::read(const QString& text, double quantity)
{
    auto found = m_shapes.constFind(text);
    if (found == m_shapes.constEnd()) {
        if (m_shapes.size() >= kMostTextsKept)
            m_shapes.clear();
        found = m_shapes.insert(text, readShape(text)); // a text that throws is not kept
    }
    return withSurface(*found, quantity);
}
