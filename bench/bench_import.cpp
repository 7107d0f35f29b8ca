// The whole import of a full-height bill: a 65,536-row workbook of name, size
// and quantity read, every quantity evaluated, the rows stored and the project
// saved; with argument 1 the rows' results are computed as they come in.
#include "BenchSupport.h"
#include "core/excel/WorkbookReader.h"
#include "core/excel/WorkbookWriter.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 65536;

QString writeBill(const QString& path)
{
    static const QString names[] = {QStringLiteral("空调风管"), QStringLiteral("排风管"),
                                    QStringLiteral("新风管")};
    static const QString quantities[] = {QStringLiteral("(5+6)*8"), QStringLiteral("2*3.5+1.2"),
                                         QStringLiteral("12.5")};
    WorkbookWriter writer;
    writer.insertSheet(0, QStringLiteral("清单"));
    for (int r = 0; r < kRows; ++r) {
        writer.setText(0, r, 0, names[r % 3]);
        writer.setText(0, r, 1, QStringLiteral("%1*%2").arg(200 + r % 1800).arg(120 + r % 900));
        if (r % 2)
            writer.setNumber(0, r, 2, 1 + r % 97);
        else
            writer.setText(0, r, 2, quantities[r % 3]);
    }
    writer.save(path);
    return path;
}

void BM_Import65536Rows(benchmark::State& state)
{
    const QTemporaryDir folder;
    timeBillImport<WorkbookReader>(state, writeBill(folder.filePath(QStringLiteral("bill.xls"))),
                                   kRows, state.range(0) != 0);
}

} // namespace

BENCHMARK(BM_Import65536Rows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
