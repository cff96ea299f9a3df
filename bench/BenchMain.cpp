// The one entry point of contort_bench. Besides the usual table it prints, for each pair of
// benchmarks measured in the same run, their ratio against the target the game sets for it.

#include "bench/GameBench.h"

#include "engine/async/ThreadPool.h"
#include "engine/core/TypeRegistry.h"
#include "game/ContortGame.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Pair {
    const char* subject;
    const char* baseline;
    const char* relation;  // "<=" the subject costs at most `target` times the baseline; ">=" it is that much faster;
                           // null: a ratio shown without a target
    double target;
};

const Pair kPairs[] = {
    {"BM_UpdateDispatch", "BM_UpdateDispatchBaseline", "<=", 2.0},
    {"BM_ControllerMoveBruteForce", "BM_ControllerMove", ">=", 20.0},
    {"BM_BendFillOnceReference", "BM_BendFillOnceTangentsRead", ">=", 8.0},
    {"BM_BendFillOnce", "BM_BendCopyFloor", "<=", 6.0},
    {"BM_BendFillOnceTeam/1", "BM_BendCopyFloor", nullptr, 0.0},
    {"BM_BendFillOnceTeam/2", "BM_BendCopyFloor", nullptr, 0.0},
    {"BM_BendFillOnceTeam/8", "BM_BendCopyFloor", nullptr, 0.0},
    {"BM_BendFillOnceTangentsRead", "BM_BendCopyFloorWithTangents", nullptr, 0.0},
    {"BM_ContortFrame", "BM_HeadlessFrame", "<=", 3.0},
    {"BM_MeshRecalculateTangents", "BM_TangentSolver", nullptr, 0.0},
    {"BM_GltfLoad100k", "BM_GltfReadAndCopy100k", "<=", 1.5},
    {"BM_WindowFrame/high/iterations:240", "BM_WindowFrame/low/iterations:240", nullptr, 0.0},
};

/// A family of benchmarks over a size N whose cost must grow no faster than N^target: the log-log
/// slope between its smallest and its largest N.
struct Slope {
    const char* family;
    double target;
};

const Slope kSlopes[] = {
    {"BM_SceneTeardown", 1.1},
    {"BM_DestroyRoots", 1.1},
    {"BM_ControllerMoveScaling", 0.2},
};

// A benchmark's name without the "/real_time" that timing by the wall clock adds to it.
std::string PlainName(std::string name) {
    const std::string suffix = "/real_time";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.erase(name.size() - suffix.size());
    }
    return name;
}

/// The display reporter the command line asks for (--benchmark_format), plus a record of each
/// benchmark's real time per iteration: the median over repetitions when there are repetitions,
/// since a single repetition is at the mercy of a shared machine's noise.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    explicit RatioReporter(benchmark::BenchmarkReporter* display) : display_(display) {}
    std::map<std::string, double> times;

    /// Plain text beside the table; anything else (JSON, CSV) is left clean for a machine to read.
    bool IsConsole() const { return dynamic_cast<benchmark::ConsoleReporter*>(display_.get()) != nullptr; }

    bool ReportContext(const Context& context) override {
        display_->SetOutputStream(&GetOutputStream());
        display_->SetErrorStream(&GetErrorStream());
        return display_->ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string name = PlainName(r.run_name.str());
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                times[name] = r.GetAdjustedRealTime();
                fromMedian_[name] = true;
            } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !fromMedian_[name]) {
                times[name] = r.GetAdjustedRealTime();
            }
        }
        display_->ReportRuns(runs);
    }
    void Finalize() override { display_->Finalize(); }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> display_;
    std::map<std::string, bool> fromMedian_;
};

}  // namespace

int main(int argc, char** argv) {
    RegisterContortTypes(engine::TypeRegistry::Shared());
    RegisterLevelFrames();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Beside a JSON or CSV report the ratios go to the error stream, so the report stays parseable.
    std::FILE* out = reporter.IsConsole() ? stdout : stderr;
    bool printedHeader = false;
    for (const Pair& p : kPairs) {
        auto s = reporter.times.find(p.subject);
        auto b = reporter.times.find(p.baseline);
        if (s == reporter.times.end() || b == reporter.times.end() || b->second <= 0) continue;
        if (!printedHeader) {
            std::fprintf(out, "\nRatios measured in this run:\n");
            printedHeader = true;
        }
        double ratio = s->second / b->second;
        double target = p.target;
        // The bend's fill shares its work among the cores the process may use: its aim is 6 on
        // one core and 4 on two or more (run pinned with taskset to see each).
        if (std::string(p.subject) == "BM_BendFillOnce" && engine::ThreadPool::UsableCores() >= 2) target = 4.0;
        if (!p.relation) {
            std::fprintf(out, "  %-28s / %-26s = %7.2f\n", p.subject, p.baseline, ratio);
            continue;
        }
        bool ok = p.relation[0] == '<' ? ratio <= target : ratio >= target;
        std::fprintf(out, "  %-28s / %-26s = %7.2f  (target %s %g: %s)\n", p.subject, p.baseline, ratio, p.relation, target,
                    ok ? "met" : "MISSED");
    }
    for (const Slope& sl : kSlopes) {
        // "family/N" entries, smallest and largest N.
        const std::string prefix = std::string(sl.family) + "/";
        long lo = 0, hi = 0;
        double tLo = 0, tHi = 0;
        for (const auto& [name, time] : reporter.times) {
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            const long n = std::atol(name.c_str() + prefix.size());
            if (n <= 0) continue;
            if (!lo || n < lo) lo = n, tLo = time;
            if (!hi || n > hi) hi = n, tHi = time;
        }
        if (!lo || hi == lo || tLo <= 0) continue;
        if (!printedHeader) {
            std::fprintf(out, "\nRatios measured in this run:\n");
            printedHeader = true;
        }
        const double slope = std::log(tHi / tLo) / std::log(static_cast<double>(hi) / static_cast<double>(lo));
        std::fprintf(out, "  %-28s slope over N = %ld..%ld = %5.2f  (target <= %.1f: %s)\n", sl.family, lo, hi, slope,
                     sl.target, slope <= sl.target ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
