// TMemoryImage::ParseDownload of a full 1024-page download (as received, still escaped), next to
// a plain copy (memcpy) of the same bytes in the same run. Google Benchmark options apply, e.g.
//   bench_parse_download --benchmark_min_time=2 --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "download/memory_image.h"
#include "support/figure_table.h"
#include "support/machine.h"
#include "unit-sim/unit_memory.h"

namespace serwer::bench {
namespace {

// Every page of the memory, then the end block twice, escaped as a unit sends them.
const std::string& FullDownload() {
    static const std::string text =
        unit_sim::BuildDownload(unit_sim::UnitMemory::FromSeed(1), unit_sim::DownloadOptions{});
    return text;
}

void BM_ParseDownload(benchmark::State& state) {
    const std::string& text = FullDownload();
    auto image = std::make_unique<TMemoryImage>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(image->ParseDownload(text));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_ParseDownload)->Unit(benchmark::kMicrosecond);

// The first analysis of a reading starts from a cleared image.
void BM_ClearAndParseDownload(benchmark::State& state) {
    const std::string& text = FullDownload();
    auto image = std::make_unique<TMemoryImage>();
    for (auto _ : state) {
        image->Clear();
        benchmark::DoNotOptimize(image->ParseDownload(text));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_ClearAndParseDownload)->Unit(benchmark::kMicrosecond);

void BM_CopyDownload(benchmark::State& state) {
    const std::string& text = FullDownload();
    std::string copy(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_CopyDownload)->Unit(benchmark::kMicrosecond);

// Prints as the console reporter does and keeps the mean real time of each benchmark.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    KeepingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {
        // The run's context (CPU, load) goes with the figures, not to the error stream.
        SetErrorStream(&std::cout);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                auto& [total, count] = times_[run.run_name.function_name];
                total +=
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                ++count;
            }
        }
    }
    // Seconds per iteration; 0 when the benchmark did not run.
    double Seconds(const std::string& name) const {
        const auto found = times_.find(name);
        return found == times_.end() ? 0 : found->second.first / found->second.second;
    }

private:
    std::map<std::string, std::pair<double, int>> times_;
};

int Run(int argc, char** argv) {
    PrintMachine("bench_parse_download");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    auto check = std::make_unique<TMemoryImage>();
    const std::int32_t wanted = check->ParseDownload(FullDownload());
    if (wanted != -1 || check->LastPage != unit_sim::kLastMemoryPage) {
        std::cerr << "bench_parse_download: the download did not parse whole (wanted page "
                  << wanted << ", last page " << check->LastPage << ")\n";
        return 1;
    }

    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double parse = reporter.Seconds("BM_ParseDownload");
    const double clearParse = reporter.Seconds("BM_ClearAndParseDownload");
    const double copy = reporter.Seconds("BM_CopyDownload");
    if (parse <= 0 || copy <= 0) {
        return 0;  // filtered out
    }
    FigureTable table("ParseDownload of a full download (1024 pages)");
    table.Add("download text (escaped, as received)", double(FullDownload().size()), "bytes", 0);
    table.Add("ParseDownload", parse * 1e6, "us");
    table.Add("Clear + ParseDownload", clearParse * 1e6, "us");
    table.Add("memcpy of the same bytes", copy * 1e6, "us", 2);
    table.Add("RATIO ParseDownload / memcpy", parse / copy, "x");
    table.Add("ParseDownload throughput", double(FullDownload().size()) / parse / 1e6, "MB/s");
    table.AddText("goal: full analysis under 1 ms", parse < 1e-3 ? "met" : "MISSED");
    table.Print();
    return 0;
}

}  // namespace
}  // namespace serwer::bench

int main(int argc, char** argv) {
    return serwer::bench::Run(argc, argv);
}
