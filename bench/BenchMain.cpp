// The one entry point of contort_bench. Besides the usual table it prints, for each pair of
// benchmarks measured in the same run, their ratio against the target the game sets for it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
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
    {"BM_BendFillOnceReference", "BM_BendFillOnce", ">=", 8.0},
    {"BM_BendFillOnce", "BM_BendCopyFloor", "<=", 6.0},
    {"BM_BendFillOnceTeam/1", "BM_BendCopyFloor", nullptr, 0.0},
    {"BM_BendFillOnceTeam/2", "BM_BendCopyFloor", nullptr, 0.0},
    {"BM_BendFillOnceTeam/8", "BM_BendCopyFloor", nullptr, 0.0},
    {"BM_ContortFrame", "BM_HeadlessFrame", "<=", 3.0},
    {"BM_MeshRecalculateTangents", "BM_TangentSolver", nullptr, 0.0},
};

// A benchmark's name without the "/real_time" that timing by the wall clock adds to it.
std::string PlainName(std::string name) {
    const std::string suffix = "/real_time";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.erase(name.size() - suffix.size());
    }
    return name;
}

/// Console output plus a record of each benchmark's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) times[PlainName(r.benchmark_name())] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool printedHeader = false;
    for (const Pair& p : kPairs) {
        auto s = reporter.times.find(p.subject);
        auto b = reporter.times.find(p.baseline);
        if (s == reporter.times.end() || b == reporter.times.end() || b->second <= 0) continue;
        if (!printedHeader) {
            std::printf("\nRatios measured in this run:\n");
            printedHeader = true;
        }
        double ratio = s->second / b->second;
        if (!p.relation) {
            std::printf("  %-28s / %-26s = %7.2f\n", p.subject, p.baseline, ratio);
            continue;
        }
        bool ok = p.relation[0] == '<' ? ratio <= p.target : ratio >= p.target;
        std::printf("  %-28s / %-26s = %7.2f  (target %s %.0f: %s)\n", p.subject, p.baseline, ratio, p.relation, p.target,
                    ok ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
