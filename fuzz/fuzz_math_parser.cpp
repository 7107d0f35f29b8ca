// Feeds arbitrary bytes to the evaluator: no input may crash, hang or read out of bounds, and
// every outcome must be a finite value or a failure with the quoted text in its message.
#include "core/Failure.h"
#include "core/calc/ExpressionEvaluator.h"
#include "core/calc/MathParser.h"
#include "core/calc/NumberText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The first byte picks the decoding, so both single characters beyond ASCII and whole UTF-8
// sequences reach the scanner.
QString decode(const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);
    return data[0] & 1 ? QString::fromLatin1(text, length) : QString::fromUtf8(text, length);
}

void checkParser(const QString& text)
{
    TMathParser parser;
    parser.OnGetVar = MathParserGetVar;
    int reports = 0;
    parser.OnParseError = [&reports](TMathParser&, int code) {
        require(code >= 1 && code <= 7 && code != 2);
        ++reports;
    };
    parser.ParseString = text;
    parser.Evaluate();
    require(reports <= 1);
    require(parser.HasError() || reports == 0);
    if (parser.HasError())
        require(parser.ResultValue() == 0);
    else
        require(std::isfinite(parser.ResultValue()));
}

void checkEvaluator(const QString& text)
{
    ExpressionEvaluator evaluator;
    try {
        const double value = evaluator.EvaluateExpression(text);
        if (!std::isfinite(value))
            return; // a finite long double beyond the double range
        // A number written into a formula reads back as the same text.
        const QString written = formatNumber(value);
        require(formatNumber(evaluator.EvaluateExpression(written)) == written);
    } catch (const Failure& failure) {
        require(failure.message().endsWith(QStringLiteral(" “") + text + QStringLiteral("”")));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = decode(data, size);
    checkParser(text);
    checkEvaluator(text);
    return 0;
}
