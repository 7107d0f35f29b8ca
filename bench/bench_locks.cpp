// What the lock beside a project file adds to every open and close: the
// lock file written (and flushed) and removed, with the record lock on the
// document, and the look at a lock another program holds.
#include "core/storage/DocumentLock.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_LockAndRelease(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString document = folder.filePath(QStringLiteral("a.Vlt"));
    QFile(document).open(QIODevice::WriteOnly);
    for (auto _ : state) {
        DocumentLock::Outcome outcome;
        LockHolder holder;
        auto lock = DocumentLock::acquire(document, &outcome, &holder);
        benchmark::DoNotOptimize(lock.get());
    }
}

void BM_RefusedByAHolder(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString document = folder.filePath(QStringLiteral("a.Vlt"));
    QFile(document).open(QIODevice::WriteOnly);
    DocumentLock::Outcome outcome;
    LockHolder holder;
    auto held = DocumentLock::acquire(document, &outcome, &holder);
    for (auto _ : state) {
        auto refused = DocumentLock::acquire(document, &outcome, &holder);
        benchmark::DoNotOptimize(refused.get());
    }
}

} // namespace

BENCHMARK(BM_LockAndRelease)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefusedByAHolder)->Unit(benchmark::kMicrosecond);
