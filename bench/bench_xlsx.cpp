// .xlsx in and out at project scale: reading a 65,536-row bill written by python3-openpyxl
// (with python3-openpyxl's own read-only mode on the same file as the yardstick), and
// exporting a detail table of 100,000 calculated rows.
#include "BenchSupport.h"
#include "core/excel/ExcelExport.h"
#include "core/excel/ExportFile.h"
#include "core/excel/GridCaptions.h"
#include "core/excel/SheetWriter.h"
#include "core/excel/XlsxReader.h"
#include "support/HostileWorkbooks.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int kBillRows = 65536;

// Debian's interpreter, which has python3-openpyxl.
const QString kPython = QStringLiteral("/usr/bin/python3");

QString runPython(const QString& code, const QStringList& arguments)
{
    QProcess python;
    python.start(kPython, QStringList{QStringLiteral("-c"), code} + arguments);
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        return {};
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

// Name, size and quantity; every fourth quantity an expression.
const QString& billPath()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("bill.xlsx"));
        runPython(QStringLiteral(R"(import sys, openpyxl
book = openpyxl.Workbook(write_only=True)
sheet = book.create_sheet('清单')
for r in range(65536):
    qty = '(5+6)*%d' % (r % 9 + 1) if r % 4 == 0 else (r % 97) * 0.5
    sheet.append(['空调风管%d' % (r % 40), '%d*%d' % (250 + 50 * (r % 30), 200 + 10 * (r % 17)), qty])
book.save(sys.argv[1])
print('ok'))"),
                  {file});
        return file;
    }();
    return path;
}

void BM_ReadXlsxBillOf65536Rows(benchmark::State& state)
{
    const QString& path = billPath();
    for (auto _ : state) {
        XlsxReader reader(kImportColumns);
        if (!reader.open(path) || reader.workbook().lastUsedRow(0) != kBillRows - 1) {
            state.SkipWithError("the bill was not read");
            break;
        }
        benchmark::DoNotOptimize(reader.workbook().plainText(0, kBillRows - 1, 2));
    }
    state.SetItemsProcessed(state.iterations() * kBillRows);
}

// The processor time python3-openpyxl needs, in read-only mode, to open the same file and
// take the values of every row, measured inside the interpreter (its start-up not counted);
// comparable with the CPU column of BM_ReadXlsxBillOf65536Rows on a busy machine.
void BM_OpenpyxlReadOnlyBillOf65536Rows(benchmark::State& state)
{
    const QString& path = billPath();
    for (auto _ : state) {
        const QString seconds = runPython(QStringLiteral(R"(import sys, time, openpyxl
start = time.process_time()
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
rows = sum(1 for row in book.worksheets[0].iter_rows(values_only=True))
assert rows == 65536
print(time.process_time() - start))"),
                                          {path});
        bool ok = false;
        const double value = seconds.toDouble(&ok);
        if (!ok) {
            state.SkipWithError("python3-openpyxl did not read the bill");
            break;
        }
        state.SetIterationTime(value);
    }
    state.SetItemsProcessed(state.iterations() * kBillRows);
}

// The whole import of the bill as 导入 runs it: read, every quantity evaluated, the rows
// stored and the project saved.
void BM_ImportXlsxBillOf65536Rows(benchmark::State& state)
{
    timeBillImport<XlsxReader>(state, billPath(), kBillRows);
}

// Argument 0: every labelled column (19); 1: the columns the detail grid shows at first.
void BM_ExportDetailOf100000RowsToXlsx(benchmark::State& state)
{
    CalculatedProject fixture;
    Table& detail = fixture.project->detail();
    QList<int> columns = labelledColumns(detail);
    if (state.range(0) == 1) {
        columns.clear();
        for (const char* name : {"xh", "Mc", "Gg", "Slmx", "sl", "Jssl1", "Jssl2"})
            columns.append(detail.fieldIndex(QString::fromLatin1(name)));
    }
    const QString path = fixture.dir.filePath(QStringLiteral("detail.xlsx"));
    for (auto _ : state) {
        const QString problem = writeExportFile(detail, columns, {}, path, ExportStyle::AsTyped);
        if (!problem.isEmpty()) {
            state.SkipWithError(problem.toStdString().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBenchRows);
    state.counters["columns"] = double(columns.size());
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}

// The estimator's sheet of the detail: title lines, texts as texts, numbers with their
// decimals (areas "0.00", volumes "0.0000"), widths fitted, the total line. Argument 0: every
// grid column (18); 1: the columns the detail grid shows at first (7).
void BM_ExportDetailSheetOf100000RowsToXlsx(benchmark::State& state)
{
    CalculatedProject fixture;
    Table& detail = fixture.project->detail();
    ExportColumns columns = exportColumns(detail);
    if (state.range(0) == 1) {
        ExportColumns shown;
        for (const char* name : {"xh", "Mc", "Gg", "Slmx", "sl", "Jssl1", "Jssl2"}) {
            const int at =
                int(columns.fields.indexOf(detail.fieldIndex(QString::fromLatin1(name))));
            shown.fields.append(columns.fields[at]);
            shown.headings.append(columns.headings[at]);
        }
        columns = shown;
    }
    ExportOptions options = exportOptionsOf(*fixture.project, detail, false);
    options.headings = columns.headings;
    const QString path = fixture.dir.filePath(QStringLiteral("detail.xlsx"));
    for (auto _ : state) {
        const QString problem = writeExportFile(detail, columns.fields, path, options);
        if (!problem.isEmpty()) {
            state.SkipWithError(problem.toStdString().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBenchRows);
    state.counters["columns"] = double(columns.fields.size());
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}

// The same sheet of the most rows an .xls holds (65,535 below the headings, as the plain
// table): argument 0 to .xlsx, 1 to .xls. peak_RSS_MB is the process's high-water mark, the
// project's rows included: run one argument per process
// (--benchmark_filter=BM_ExportDetailOf65535Rows/1) to compare the two.
void BM_ExportDetailOf65535Rows(benchmark::State& state)
{
    constexpr int kRows = 65535;
    CalculatedProject fixture(kRows);
    Table& detail = fixture.project->detail();
    const ExportColumns columns = exportColumns(detail);
    ExportOptions options = exportOptionsOf(*fixture.project, detail, true);
    options.headings = columns.headings;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const QString path = fixture.dir.filePath(state.range(0) == 0 ? QStringLiteral("detail.xlsx")
                                                                  : QStringLiteral("detail.xls"));
    for (auto _ : state) {
        const QString problem = writeExportFile(detail, columns.fields, path, options);
        if (!problem.isEmpty()) {
            state.SkipWithError(problem.toStdString().c_str());
            break;
        }
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["RSS_before_MB"] = double(before.ru_maxrss) / 1024;
    state.counters["peak_RSS_MB"] = double(after.ru_maxrss) / 1024;
}

// The walk over the table alone, into a writer that keeps nothing: what the export costs
// before any workbook is written.
class DiscardingWriter : public SheetWriter
{
public:
    int sheetCount() const override { return m_sheets; }
    void insertSheet(int, const QString&) override { ++m_sheets; }
    bool setText(int, int, int, const QString& text) override
    {
        benchmark::DoNotOptimize(text.size());
        return true;
    }
    bool setNumber(int, int, int, double value) override
    {
        benchmark::DoNotOptimize(value);
        return true;
    }

private:
    int m_sheets = 0;
};

void BM_WalkDetailOf100000RowsForExport(benchmark::State& state)
{
    CalculatedProject fixture;
    Table& detail = fixture.project->detail();
    const QList<int> columns = labelledColumns(detail);
    for (auto _ : state) {
        DiscardingWriter writer;
        exportTable(detail, columns, writer, ExportStyle::AsTyped);
    }
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}

// Refusing the small files that unpack to a gigabyte, nest elements two million deep or hold a
// million strings. peak_RSS_MB is the process's high-water mark: run one shape per process
// (--benchmark_filter=BM_RefuseHostileWorkbook/N) for its own figure.
void BM_RefuseHostileWorkbook(benchmark::State& state)
{
    static QByteArray (*const shapes[])() = {
        HostileWorkbooks::nestedValue,          HostileWorkbooks::gigabyteOfWhitespace,
        HostileWorkbooks::hugeSharedString,     HostileWorkbooks::hugeRichSharedString,
        HostileWorkbooks::millionSharedStrings, HostileWorkbooks::unclosedTags,
    };
    const QByteArray file = shapes[state.range(0)]();
    for (auto _ : state) {
        XlsxReader reader(kImportColumns);
        if (reader.openData(file)) {
            state.SkipWithError("the workbook was read");
            break;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["file_KB"] = double(file.size()) / 1024;
    state.counters["peak_RSS_MB"] = double(usage.ru_maxrss) / 1024;
}

} // namespace

BENCHMARK(BM_RefuseHostileWorkbook)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkDetailOf100000RowsForExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXlsxBillOf65536Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenpyxlReadOnlyBillOf65536Rows)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportXlsxBillOf65536Rows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportDetailOf100000RowsToXlsx)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportDetailSheetOf100000RowsToXlsx)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportDetailOf65535Rows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
