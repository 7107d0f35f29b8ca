// Reading the bill of quantities of a large project: a worksheet of 65,536 rows of name,
// size and quantity, written once by our own writer.
#include "core/excel/CsvReader.h"
#include "core/excel/WorkbookReader.h"
#include "core/excel/WorkbookWriter.h"
#include "support/BiffStreams.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 65536;
constexpr int ImportColumns = 11;

// distinctNames: every row its own name, so the shared string table holds 65,536 more texts.
QString writeBill(const QTemporaryDir& folder, bool distinctNames)
{
    WorkbookWriter writer;
    writer.appendSheet(QStringLiteral("清单"));
    for (int r = 0; r < Rows; ++r) {
        const QString name = distinctNames ? QStringLiteral("空调风管%1").arg(r)
                                           : QStringLiteral("空调风管%1").arg(r % 40);
        writer.setText(0, r, 0, name);
        writer.setText(0, r, 1,
                       QStringLiteral("%1*%2").arg(250 + 50 * (r % 30)).arg(200 + 10 * (r % 17)));
        if (r % 4 == 0)
            writer.setText(0, r, 2, QStringLiteral("(5+6)*%1").arg(r % 9 + 1));
        else
            writer.setNumber(0, r, 2, (r % 97) * 0.5);
    }
    const QString path = folder.filePath(distinctNames ? QStringLiteral("distinct.xls")
                                                       : QStringLiteral("bill.xls"));
    writer.save(path);
    return path;
}

void readBill(benchmark::State& state, bool distinctNames)
{
    const QTemporaryDir folder;
    const QString path = writeBill(folder, distinctNames);
    for (auto _ : state) {
        WorkbookReader reader(ImportColumns);
        if (!reader.open(path) || reader.workbook().lastUsedRow(0) != Rows - 1) {
            state.SkipWithError("the bill was not read");
            break;
        }
        benchmark::DoNotOptimize(reader.workbook().plainText(0, Rows - 1, 2));
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_ReadBillOf65536Rows(benchmark::State& state)
{
    readBill(state, false);
}

void BM_ReadBillOf65536RowsWithDistinctNames(benchmark::State& state)
{
    readBill(state, true);
}

// The import takes the plain text of the first eleven columns of every row.
void BM_PlainTextsOf65536Rows(benchmark::State& state)
{
    const QTemporaryDir folder;
    WorkbookReader reader(ImportColumns);
    reader.open(writeBill(folder, false));
    const Workbook& book = reader.workbook();
    for (auto _ : state) {
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < ImportColumns; ++c)
                benchmark::DoNotOptimize(book.plainText(0, r, c));
        }
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

// A separated-text bill of name, size and quantity, some fields quoted, in GBK or UTF-8.
void BM_ReadCsvRows(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QByteArray text;
    for (int r = 0; r < rows; ++r)
        text += QStringLiteral("空调风管%1,\"%2*%3\",(5+6)*%4\r\n")
                    .arg(r % 40)
                    .arg(250 + 50 * (r % 30))
                    .arg(200 + 10 * (r % 17))
                    .arg(r % 9 + 1)
                    .toUtf8();
    for (auto _ : state) {
        CsvReader reader(ImportColumns);
        if (!reader.openData(text, QStringLiteral("bill")) ||
            reader.workbook().lastUsedRow(0) != rows - 1) {
            state.SkipWithError("the bill was not read");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

} // namespace

BENCHMARK(BM_ReadCsvRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 160,000 sheet entries whose BOF records nest one inside the other: refused
// after one pass over the stream.
void BM_ChainedSheetBeginnings160k(benchmark::State& state)
{
    const QByteArray stream = nestedBofStream(160000);
    for (auto _ : state) {
        WorkbookReader reader(11);
        benchmark::DoNotOptimize(reader.openStream(stream));
    }
}

BENCHMARK(BM_ChainedSheetBeginnings160k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBillOf65536Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBillOf65536RowsWithDistinctNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextsOf65536Rows)->Unit(benchmark::kMillisecond);
