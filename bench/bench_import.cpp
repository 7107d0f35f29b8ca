// The whole import of a full-height bill: a 65,536-row .xls workbook of name, size
// and quantity read, every quantity evaluated, the rows stored and the project
// saved; with argument 1 the rows' results are computed as they come in. The same
// for .xlsx bills of 100,000 and 1,000,000 rows, to show the import is linear.
#include "BenchSupport.h"
#include "core/excel/WorkbookFileReader.h"
#include "core/excel/WorkbookReader.h"
#include "core/excel/WorkbookWriter.h"
#include "support/HostileWorkbooks.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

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

// An .xlsx bill of the given height: blocks of 100 distinct rows (name, size, quantity)
// deflated once and repeated, as a spreadsheet program would write them.
QString writeXlsxBill(const QString& path, int rows)
{
    constexpr int Block = 100;
    QByteArray body;
    for (int r = 0; r < Block; ++r)
        body += "<row><c t=\"inlineStr\"><is><t>空调风管" + QByteArray::number(r % 40) +
                "</t></is></c><c t=\"inlineStr\"><is><t>" +
                QByteArray::number(250 + 50 * (r % 30)) + "*" +
                QByteArray::number(200 + 10 * (r % 17)) + "</t></is></c>" +
                (r % 4 == 0 ? "<c t=\"inlineStr\"><is><t>(5+6)*" + QByteArray::number(r % 9 + 1) +
                                  "</t></is></c>"
                            : "<c><v>" + QByteArray::number((r % 97) * 0.5) + "</v></c>") +
                "</row>";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(HostileWorkbooks::workbook(HostileWorkbooks::sheet({}, body, rows / Block)));
    return path;
}

// Read, imported with every quantity evaluated, stored and saved; rows per second and the
// peak memory of the process so far.
void BM_ImportXlsxRows(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QTemporaryDir folder;
    const QString bill = writeXlsxBill(folder.filePath(QStringLiteral("bill.xlsx")), rows);
    timeBillImport<WorkbookFileReader>(state, bill, rows);
    state.SetItemsProcessed(state.iterations() * rows);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_RSS_MB"] = double(usage.ru_maxrss) / 1024;
}

} // namespace

BENCHMARK(BM_ImportXlsxRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Import65536Rows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
