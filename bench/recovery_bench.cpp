// What the recovery copy costs the window: the timer's tick that hands a snapshot of every
// page to the writer, against a plain memcpy of the same dots (its bound), and the write that
// the writer's thread does meanwhile (TXT through a temporary file, synced to disk), which the
// window no longer waits for. Pages: 128 x 32 dots, range(0) of them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/recovery.h"
#include "commands/startup.h"
#include "pages/page_store.h"

namespace {

struct BenchApp {
    lg::Lumagrid app;
    std::string folder;
    explicit BenchApp(int pages) {
        lg::Settings s;
        lg::createLumagrid(app, s);
        for (int p = 1; p < pages; ++p) lg::advancePage(app.store);
        for (int p = 0; p < pages; ++p) {
            for (size_t i = 0; i < app.store.pagesize; ++i) app.store.pages[p].dots[i] = uint8_t((i * 7 + size_t(p)) % 4);
        }
        std::string name = (std::filesystem::temp_directory_path() / "lumagrid-bench-XXXXXX").string();
        folder = mkdtemp(name.data()) ? name : "";
        lg::startRecovery(app, folder, 0);
    }
    ~BenchApp() {
        lg::destroyLumagrid(app);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void BM_RecoveryTick(benchmark::State& state) {
    BenchApp b(int(state.range(0)));
    int64_t now = 0;
    for (auto _ : state) {
        b.app.store.changes += 1;
        now += lg::RECOVERY_MS * 1000;
        lg::recoveryTick(b.app, now);
        state.PauseTiming();
        lg::settleRecovery(b.app);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.app.store.pagesize) * state.range(0));
}

void BM_RecoveryMemcpy(benchmark::State& state) {
    BenchApp b(int(state.range(0)));
    std::vector<uint8_t> copy(b.app.store.pagesize * size_t(state.range(0)));
    for (auto _ : state) {
        for (int32_t p = 0; p < b.app.store.pagecount; ++p)
            std::memcpy(copy.data() + size_t(p) * b.app.store.pagesize, b.app.store.pages[p].dots, b.app.store.pagesize);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(copy.size()));
}

// The writer's share: the whole write as Esc does it on the main thread.
void BM_RecoveryWrite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BenchApp b(int(state.range(0)));
        b.app.store.changes += 1;
        state.ResumeTiming();
        lg::endRecovery(b.app);
    }
}

BENCHMARK(BM_RecoveryTick)->Arg(1)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecoveryMemcpy)->Arg(1)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecoveryWrite)->Arg(1)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
