// Engine core costs: cloning a template, and dispatching Update through the scene compared with
// the same virtual calls over a plain vector.

#include "engine/core/Field.h"
#include "engine/core/Scene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace engine;

namespace {

class BenchMover : public Component {
public:
    float speed = 1.0f;
    Vector3 axis{0, 1, 0};
    Ref<Transform> target;
    int ticks = 0;
    void Update() override { ++ticks; }
    void Reflect(FieldVisitor& v) override {
        v("speed", speed);
        v("axis", axis);
        v("target", target);
    }
};

class BenchTagged : public Component {
public:
    std::string label = "x";
    std::vector<int> ids{1, 2, 3};
    void Reflect(FieldVisitor& v) override {
        v("label", label);
        v("ids", ids);
    }
};

class BenchLinked : public Component {
public:
    Ref<SceneObject> other;
    void Reflect(FieldVisitor& v) override { v("other", other); }
};

/// A 200-object template (a root and 199 children in a shallow tree), 3 components each.
std::unique_ptr<SceneObject> MakeTemplate() {
    auto& types = TypeRegistry::Shared();
    types.Component<BenchMover>("BenchMover");
    types.Component<BenchTagged>("BenchTagged");
    types.Component<BenchLinked>("BenchLinked");
    auto root = Scene::CreateTemplate("root");
    std::vector<SceneObject*> all{root.get()};
    for (int i = 1; i < 200; ++i) {
        SceneObject& parent = *all[(i - 1) / 8];
        all.push_back(&Scene::AddTemplateChild(parent, Scene::CreateTemplate("o" + std::to_string(i))));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto& m = static_cast<BenchMover&>(Scene::AddTemplateComponent(*all[i], std::make_unique<BenchMover>()));
        m.target = Ref<Transform>(all[(i + 1) % all.size()]->transform());
        Scene::AddTemplateComponent(*all[i], std::make_unique<BenchTagged>());
        auto& l = static_cast<BenchLinked&>(Scene::AddTemplateComponent(*all[i], std::make_unique<BenchLinked>()));
        l.other = Ref<SceneObject>(*all[all.size() - 1 - i]);
    }
    return root;
}

void BM_InstantiateTemplate(benchmark::State& state) {
    Scene scene;
    auto tmpl = MakeTemplate();
    for (auto _ : state) {
        SceneObject& clone = scene.Instantiate(*tmpl);
        benchmark::DoNotOptimize(&clone);
        state.PauseTiming();
        scene.Destroy(clone);
        scene.ApplyDestroys();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_InstantiateTemplate)->Unit(benchmark::kMicrosecond);

constexpr int kComponents = 10000;

void BM_UpdateDispatch(benchmark::State& state) {
    Scene scene;
    // Objects of 4 components each, some of them without an Update of their own.
    for (int i = 0; i < kComponents / 4; ++i) {
        SceneObject& o = scene.CreateObject();
        for (int k = 0; k < 4; ++k) o.AddComponent<BenchMover>();
    }
    scene.RunStarts();
    scene.RunUpdate();
    for (auto _ : state) scene.RunUpdate();
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_UpdateDispatch)->Unit(benchmark::kMicrosecond);

void BM_UpdateDispatchBaseline(benchmark::State& state) {
    std::vector<std::unique_ptr<Component>> plain;
    for (int i = 0; i < kComponents; ++i) plain.push_back(std::make_unique<BenchMover>());
    for (auto _ : state)
        for (auto& c : plain) c->Update();
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_UpdateDispatchBaseline)->Unit(benchmark::kMicrosecond);

/// `roots` objects at the top of a scene, each with a child and two components that dispatch Update.
void FillRoots(Scene& scene, int roots) {
    for (int i = 0; i < roots; ++i) {
        SceneObject& o = scene.CreateObject();
        o.AddComponent<BenchMover>();
        scene.CreateObject("", &o).AddComponent<BenchMover>();
    }
    scene.RunStarts();
}

// Tearing a whole scene down: its cost per root must not grow with the number of roots.
void BM_SceneTeardown(benchmark::State& state) {
    const int roots = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        FillRoots(*scene, roots);
        state.ResumeTiming();
        scene.reset();
    }
    state.SetItemsProcessed(state.iterations() * roots);
}
BENCHMARK(BM_SceneTeardown)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Destroying every root in one frame (a level cleaned up), applied at the frame's end.
void BM_DestroyRoots(benchmark::State& state) {
    const int roots = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        FillRoots(*scene, roots);
        std::vector<SceneObject*> all;
        for (const auto& root : scene->roots()) all.push_back(root.get());
        state.ResumeTiming();
        for (SceneObject* o : all) scene->Destroy(*o);
        scene->ApplyDestroys();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * roots);
}
BENCHMARK(BM_DestroyRoots)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
