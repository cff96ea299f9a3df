#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string>* g_calls = nullptr;

/// Records every hook it receives as "<label>.<hook>".
class Recorder : public Component {
public:
    std::string label = "r";
    void OnCreate() override { Log("create"); }
    void OnEnable() override { Log("enable"); }
    void OnDisable() override { Log("disable"); }
    void OnStart() override { Log("start"); }
    void Update() override { Log("update"); }
    void LateUpdate() override { Log("late"); }
    void FixedUpdate() override { Log("fixed"); }
    void OnDestroy() override { Log("destroy"); }
    void Reflect(FieldVisitor& v) override { v("label", label); }

private:
    void Log(const char* hook) {
        if (g_calls) g_calls->push_back(label + "." + hook);
    }
};

/// Points at other objects, to check remapping.
class Linker : public Component {
public:
    Ref<SceneObject> target;
    Ref<Transform> targetTransform;
    Ref<Recorder> recorder;
    int number = 0;
    void Reflect(FieldVisitor& v) override {
        v("target", target);
        v("targetTransform", targetTransform);
        v("recorder", recorder);
        v("number", number);
    }
};

class Thrower : public Component {
public:
    void Update() override { throw std::runtime_error("boom"); }
};

class Counter : public Component {
public:
    int updates = 0;
    void Update() override { ++updates; }
};

class SpawnedRecorder : public Recorder {
public:
    SpawnedRecorder() { label = "s"; }
};

/// Spawns a Recorder in its first Update.
class Spawner : public Component {
public:
    bool done = false;
    void Update() override {
        if (done) return;
        done = true;
        sceneObject().scene()->CreateObject("spawned").AddComponent<SpawnedRecorder>();
    }
};

/// Makes a new root "late" (with a SpawnedRecorder) when it is destroyed.
class RootMaker : public Component {
public:
    void OnDestroy() override { sceneObject().scene()->CreateObject("late").AddComponent<SpawnedRecorder>(); }
};

/// In OnDestroy, tells whether the object it watches is still there (and reads it if so).
class Watcher : public Component {
public:
    Ref<SceneObject> watched;
    void OnDestroy() override {
        if (!g_calls) return;
        g_calls->push_back(name() + (watched ? " sees " + watched->name : " sees nothing"));
    }
};

/// In OnDestroy, moves an object (by plain pointer: it may be dead already) under another.
class Relocator : public Component {
public:
    SceneObject* move = nullptr;
    SceneObject* under = nullptr;
    void OnDestroy() override { move->transform().SetParent(&under->transform()); }
};

/// In OnDestroy, takes the first Ref to an object it knows only by pointer (dead already, perhaps)
/// and tells whether the Ref holds it.
class LatePeeker : public Component {
public:
    SceneObject* peek = nullptr;
    void OnDestroy() override {
        if (g_calls) g_calls->push_back(name() + (Ref<SceneObject>(peek) ? " holds " : " misses ") + peek->name);
    }
};

/// In OnStart, destroys an object at once (its components perhaps still waiting for their start)
/// and makes a new one whose components start in the same pass.
class StartKiller : public Component {
public:
    SceneObject* victim = nullptr;
    void OnStart() override {
        Scene& scene = *sceneObject().scene();
        scene.DestroyImmediate(*victim);
        scene.CreateObject("fresh").AddComponent<Recorder>().label = "fresh";
    }
};

/// Once armed, its Update destroys every root at once, its own too.
class RootSweeper : public Component {
public:
    bool armed = false;
    void Update() override {
        if (!armed) return;
        Scene& scene = *sceneObject().scene();
        std::vector<SceneObject*> all;
        for (const auto& root : scene.roots()) all.push_back(root.get());
        for (SceneObject* o : all) scene.DestroyImmediate(*o);
    }
};

struct HookFixture : ::testing::Test {
    std::vector<std::string> calls;
    Scene scene;
    void SetUp() override {
        // Instantiate clones only registered component types.
        auto& types = TypeRegistry::Shared();
        types.Component<Recorder>("Recorder");
        types.Component<Linker>("Linker");
        types.Component<Thrower>("Thrower");
        types.Component<Counter>("Counter");
        types.Component<Spawner>("Spawner");
        types.Component<RootMaker>("RootMaker");
        g_calls = &calls;
        Log::SetStderr(false);
    }
    void TearDown() override {
        g_calls = nullptr;
        Log::SetStderr(true);
    }
    void Frame() {
        scene.RunFixedUpdate();
        scene.RunStarts();
        scene.RunUpdate();
        scene.RunLateUpdate();
        scene.ApplyDestroys();
    }
};

}  // namespace

TEST_F(HookFixture, HookOrdersAcrossActivationChanges) {
    struct Case {
        const char* name;
        std::function<void(Scene&, SceneObject&, Recorder&)> act;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases = {
        {"fresh object runs create, enable, then start and frame hooks",
         [](Scene&, SceneObject&, Recorder&) {},
         {"r.fixed", "r.update", "r.late"}},
        {"deactivate disables and stops frame hooks",
         [](Scene&, SceneObject& o, Recorder&) { o.SetActive(false); },
         {"r.disable"}},
        {"disable then enable the component",
         [](Scene&, SceneObject&, Recorder& r) {
             r.SetEnabled(false);
             r.SetEnabled(true);
         },
         {"r.disable", "r.enable", "r.fixed", "r.update", "r.late"}},
        {"destroy defers to the end of the frame",
         [](Scene& s, SceneObject& o, Recorder&) { s.Destroy(o); },
         {"r.fixed", "r.update", "r.late", "r.disable", "r.destroy"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene local;
        calls.clear();
        SceneObject& o = local.CreateObject("o");
        Recorder& r = o.AddComponent<Recorder>();
        ASSERT_EQ(calls, (std::vector<std::string>{"r.create", "r.enable"}));
        local.RunStarts();
        ASSERT_EQ(calls.back(), "r.start");
        calls.clear();
        c.act(local, o, r);
        local.RunFixedUpdate();
        local.RunStarts();
        local.RunUpdate();
        local.RunLateUpdate();
        local.ApplyDestroys();
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(HookFixture, InactiveObjectGetsCreateOnFirstActivation) {
    SceneObject& parent = scene.CreateObject("p");
    parent.SetActive(false);
    SceneObject& child = scene.CreateObject("c", &parent);
    child.AddComponent<Recorder>();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(child.activeInHierarchy());
    parent.SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.create", "r.enable"}));
    Frame();
    EXPECT_EQ(calls[2], "r.start");
}

TEST_F(HookFixture, ComponentCreatedDuringUpdateStartsNextFrame) {
    scene.CreateObject("spawner").AddComponent<Spawner>();
    Frame();  // spawner starts and spawns in its update
    EXPECT_EQ(calls, (std::vector<std::string>{"s.create", "s.enable"}));
    calls.clear();
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"s.start", "s.update", "s.late"}));
}

TEST_F(HookFixture, ExceptionInOneUpdateDoesNotStopOthers) {
    LogCapture log;
    scene.CreateObject("a").AddComponent<Thrower>();
    Counter& c = scene.CreateObject("b").AddComponent<Counter>();
    Frame();
    Frame();
    EXPECT_EQ(c.updates, 2);
    EXPECT_TRUE(log.ContainsFragment("Thrower on \"a\" failed in Update: boom"));
}

TEST_F(HookFixture, DestroyDefersThenEveryRefIsFalse) {
    SceneObject& o = scene.CreateObject("o");
    SceneObject& child = scene.CreateObject("child", &o);
    Ref<SceneObject> ref(o);
    Ref<SceneObject> childRef(child);
    Ref<Recorder> compRef(child.AddComponent<Recorder>());
    scene.Destroy(o);
    EXPECT_TRUE(ref);
    EXPECT_TRUE(compRef);
    scene.ApplyDestroys();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_THROW((void)ref->name, MissingReferenceError);
}

TEST_F(HookFixture, ObjectsDestroyedInOneFrameGoTogetherWhateverTheirOrder) {
    // Parent before child, child before parent, and a sibling: each OnDestroy runs once, every
    // survivor keeps its place and its Update, and nothing doomed updates again.
    struct Case {
        std::vector<const char*> order;
    };
    for (const Case& c : {Case{{"a", "a/child", "b"}}, Case{{"a/child", "a", "b"}}, Case{{"b", "a/child"}}}) {
                {
            Scene local;
            std::map<std::string, SceneObject*> at;
            for (const char* name : {"a", "b", "c"}) {
                at[name] = &local.CreateObject(name);
                at[name]->AddComponent<Recorder>().label = name;
            }
            at["a/child"] = &local.CreateObject("child", at["a"]);
            at["a/child"]->AddComponent<Recorder>().label = "a/child";
            local.RunStarts();
            for (const char* name : c.order) local.Destroy(*at[name]);
            calls.clear();
            local.ApplyDestroys();
            std::map<std::string, int> destroyed;
            for (const std::string& call : calls)
                if (call.size() > 8 && call.compare(call.size() - 8, 8, ".destroy") == 0) ++destroyed[call.substr(0, call.size() - 8)];
            const bool aGone = std::any_of(c.order.begin(), c.order.end(), [](const char* n) { return std::string(n) == "a"; });
            EXPECT_EQ(destroyed["a/child"], 1);
            EXPECT_EQ(destroyed["b"], 1);
            EXPECT_EQ(destroyed["c"], 0);
            EXPECT_EQ(destroyed["a"], aGone ? 1 : 0);
            std::vector<std::string> names;
            for (const auto& root : local.roots()) names.push_back(root->name);
            const std::vector<std::string> survivors = aGone ? std::vector<std::string>{"c"} : std::vector<std::string>{"a", "c"};
            EXPECT_EQ(names, survivors);
            if (!aGone) {
                EXPECT_EQ(at["a"]->transform().childCount(), 0);
            }
            calls.clear();
            local.RunUpdate();
            std::vector<std::string> expected = {"c.update"};
            if (!aGone) expected.insert(expected.begin(), "a.update");
            EXPECT_EQ(calls, expected);
        }
    }
}

TEST_F(HookFixture, EveryEntryOfAListDestroyedAtOnceLeavesWhatTheHooksAdded) {
    // All the roots, or all the children of one parent, in one frame; an OnDestroy among them adds
    // a root, which must survive the sweep of the list it joined.
    for (const bool children : {false, true}) {
        Scene local;
        SceneObject* holder = children ? &local.CreateObject("holder") : nullptr;
        std::vector<SceneObject*> doomed;
        for (int i = 0; i < 5; ++i) {
            doomed.push_back(&local.CreateObject("n" + std::to_string(i), holder));
            doomed.back()->AddComponent<Recorder>().label = "n" + std::to_string(i);
        }
        doomed[2]->AddComponent<RootMaker>();
        local.RunStarts();
        for (SceneObject* o : doomed) local.Destroy(*o);
        local.ApplyDestroys();
        std::vector<std::string> roots;
        for (const auto& root : local.roots()) roots.push_back(root->name);
        EXPECT_EQ(roots, children ? std::vector<std::string>({"holder", "late"}) : std::vector<std::string>({"late"}))
            << (children ? "children" : "roots");
        if (children) {
            EXPECT_EQ(holder->childCount(), 0);
        }
        local.RunStarts();
        calls.clear();
        local.RunUpdate();
        EXPECT_EQ(calls, std::vector<std::string>({"s.update"}));
    }
}

TEST_F(HookFixture, ATreeTornDownIsGoneForTheHooksOfTheTreesAfterIt) {
    // A teardown goes newest first and frees each tree once its own hooks have run: a later
    // tree's OnDestroy that reaches it by Ref finds nothing, and one that reaches a tree not yet
    // torn down finds it whole.
    {
        Scene local;
        SceneObject& a = local.CreateObject("a");
        SceneObject& b = local.CreateObject("b");
        SceneObject& bChild = local.CreateObject("bChild", &b);
        a.AddComponent<Watcher>().watched = Ref<SceneObject>(bChild);
        b.AddComponent<Watcher>().watched = Ref<SceneObject>(a);
        bChild.AddComponent<Watcher>().watched = Ref<SceneObject>(b);
        local.RunStarts();
        calls.clear();
    }
    EXPECT_EQ(calls, std::vector<std::string>({"b sees a", "bChild sees b", "a sees nothing"}));
}

TEST_F(HookFixture, AnUpdateThatDestroysEveryRootLeavesTheUpdateListWorking) {
    // The update list is being walked when every entry in it dies, the walking one's too: none
    // of the rest updates, and an object made afterwards updates once a frame.
    Ref<RootSweeper> sweeper(&scene.CreateObject("sweeper").AddComponent<RootSweeper>());
    std::vector<Ref<Counter>> counters;
    for (int i = 0; i < 4; ++i) counters.emplace_back(&scene.CreateObject("c" + std::to_string(i)).AddComponent<Counter>());
    Frame();
    for (const Ref<Counter>& c : counters) ASSERT_EQ(c->updates, 1);
    sweeper->armed = true;
    Frame();
    EXPECT_FALSE(sweeper);
    for (const Ref<Counter>& c : counters) EXPECT_FALSE(c);
    EXPECT_TRUE(scene.roots().empty());
    auto& late = scene.CreateObject("late").AddComponent<Counter>();
    Frame();
    Frame();
    EXPECT_EQ(late.updates, 2);
}

TEST_F(HookFixture, ATreeMovedByALaterHookOfItsBatchLeavesTheListItWasMovedTo) {
    // "a" dies first; b's OnDestroy then moves dead "a" under the survivor "c": the end of the
    // batch takes "a" out of c's children, not out of the roots it was in.
    Scene local;
    SceneObject& a = local.CreateObject("a");
    SceneObject& b = local.CreateObject("b");
    SceneObject& c = local.CreateObject("c");
    auto& relocator = b.AddComponent<Relocator>();
    relocator.move = &a;
    relocator.under = &c;
    local.RunStarts();
    local.Destroy(a);
    local.Destroy(b);
    local.ApplyDestroys();
    ASSERT_EQ(local.roots().size(), 1u);
    EXPECT_EQ(local.roots()[0].get(), &c);
    EXPECT_EQ(c.childCount(), 0);
}

TEST_F(HookFixture, TearingDownASceneDestroysWhatItsLastHooksMake) {
    {
        Scene local;
        local.CreateObject("a").AddComponent<RootMaker>();
        local.CreateObject("b").AddComponent<Recorder>().label = "b";
        local.RunStarts();
        calls.clear();
    }
    // The root made while tearing down is destroyed in turn, after the roots that were there.
    EXPECT_EQ(calls, std::vector<std::string>({"b.disable", "b.destroy", "s.create", "s.enable", "s.disable", "s.destroy"}));
}

TEST_F(HookFixture, InstantiateRemapsInTreeReferencesOnly) {
    SceneObject& outside = scene.CreateObject("outside");
    auto tmpl = Scene::CreateTemplate("root");
    auto childOwned = Scene::CreateTemplate("child");
    SceneObject& child = Scene::AddTemplateChild(*tmpl, std::move(childOwned));
    auto& rec = static_cast<Recorder&>(Scene::AddTemplateComponent(child, std::make_unique<Recorder>()));
    rec.label = "t";
    auto& inner = static_cast<Linker&>(Scene::AddTemplateComponent(*tmpl, std::make_unique<Linker>()));
    inner.target = Ref<SceneObject>(child);
    inner.targetTransform = Ref<Transform>(child.transform());
    inner.recorder = Ref<Recorder>(rec);
    inner.number = 7;
    auto& outer = static_cast<Linker&>(Scene::AddTemplateComponent(child, std::make_unique<Linker>()));
    outer.target = Ref<SceneObject>(outside);

    SceneObject& clone = scene.Instantiate(*tmpl, Vector3(1, 2, 3), Math::Identity());
    auto* l = clone.GetComponent<Linker>();
    ASSERT_NE(l, nullptr);
    SceneObject* cloneChild = clone.Find("child");
    ASSERT_NE(cloneChild, nullptr);
    EXPECT_EQ(l->target.get(), cloneChild);
    EXPECT_EQ(l->targetTransform.get(), &cloneChild->transform());
    EXPECT_EQ(l->recorder.get(), cloneChild->GetComponent<Recorder>());
    EXPECT_EQ(l->recorder->label, "t");
    EXPECT_EQ(l->number, 7);
    EXPECT_EQ(cloneChild->GetComponent<Linker>()->target.get(), &outside);
    EXPECT_EQ(clone.transform().position(), Vector3(1, 2, 3));
    EXPECT_EQ(calls, (std::vector<std::string>{"t.create", "t.enable"}));
    EXPECT_TRUE(tmpl->isTemplate());
}

TEST_F(HookFixture, KeepAcrossSceneLoadsSurvivesLoad) {
    SceneObject& kept = scene.CreateObject("kept");
    scene.KeepAcrossSceneLoads(kept);
    Ref<SceneObject> gone(scene.CreateObject("gone"));
    Ref<SceneObject> keptRef(kept);
    scene.SetSceneLoader([](Scene& s, const std::string&) {
        s.CreateObject("loaded");
        return true;
    });
    scene.LoadScene("Scenes/Other");
    scene.ApplyDestroys();
    EXPECT_TRUE(keptRef);
    EXPECT_FALSE(gone);
    EXPECT_NE(scene.Find("loaded"), nullptr);
}

TEST(TransformTest, ParentingKeepsOrResetsWorldPose) {
    Scene scene;
    SceneObject& parent = scene.CreateObject("p");
    parent.transform().SetPosition(Vector3(10, 0, 0));
    parent.transform().SetRotation(Math::Euler(0, 90, 0));
    parent.transform().SetLocalScale(Vector3(2));
    SceneObject& a = scene.CreateObject("a");
    a.transform().SetPosition(Vector3(0, 0, 5));
    a.transform().SetParent(&parent.transform(), true);
    EXPECT_TRUE(Math::Equal(a.transform().position(), Vector3(0, 0, 5)));
    EXPECT_TRUE(Math::Equal(a.transform().lossyScale(), Vector3(1)));

    SceneObject& b = scene.CreateObject("b");
    b.transform().SetLocalPosition(Vector3(0, 0, 1));
    b.transform().SetParent(&parent.transform(), false);
    // +z rotated 90 degrees about y is +x; scaled by 2.
    EXPECT_TRUE(Math::Equal(b.transform().position(), Vector3(12, 0, 0)));
    EXPECT_TRUE(Math::Equal(parent.transform().TransformDirection(Vector3(0, 0, 1)), Vector3(1, 0, 0)));
    EXPECT_EQ(parent.transform().GetChild(0), &a.transform());
    b.transform().SetSiblingIndex(0);
    EXPECT_EQ(parent.transform().GetChild(0), &b.transform());
    EXPECT_TRUE(Math::Equal(parent.transform().InverseTransformPoint(b.transform().position()), Vector3(0, 0, 1)));
}

TEST(MathTest, EulerOrderIsZThenXThenY) {
    Quaternion q = Math::Euler(90, 90, 0);
    // x first would put +z at -y; then y-turn keeps -y.
    EXPECT_TRUE(Math::Equal(q * Vector3(0, 0, 1), Vector3(0, -1, 0)));
    Quaternion q2 = Math::Euler(0, 90, 90);
    // z turns +x to +y, y-turn leaves +y.
    EXPECT_TRUE(Math::Equal(q2 * Vector3(1, 0, 0), Vector3(0, 1, 0)));
    for (Vector3 e : {Vector3(10, 20, 30), Vector3(55, 0, 0), Vector3(0, 270, 5)})
        EXPECT_TRUE(Math::Equal(Math::Euler(Math::EulerAngles(Math::Euler(e))), Math::Euler(e)));
    EXPECT_TRUE(Math::Equal(Math::LookRotation(Vector3(1, 0, 0)) * Vector3(0, 0, 1), Vector3(1, 0, 0)));
    EXPECT_EQ(Math::FloatText(10.0f), "10");
    EXPECT_EQ(Math::FloatText(0.1f), "0.1");
    EXPECT_EQ(Math::FloatText(1e-5f), "1e-05");
}

TEST_F(HookFixture, AnObjectDestroyedBeforeTheEndOfItsFrameLeavesNothingForTheEndToDestroy) {
    // Destroyed for the end of the frame, then gone sooner with itself or its parent destroyed at
    // once: objects made afterwards (in the storage it left, perhaps) live on, and it dies once.
    struct Case {
        const char* what;
        bool destroyParent;
    };
    for (const Case& c : {Case{"itself", false}, Case{"its parent", true}}) {
        SCOPED_TRACE(c.what);
        Scene local;
        SceneObject& parent = local.CreateObject("parent");
        SceneObject& doomed = local.CreateObject("doomed", &parent);
        doomed.AddComponent<Recorder>().label = "doomed";
        SceneObject& later = local.CreateObject("later");
        later.AddComponent<Recorder>().label = "later";
        local.RunStarts();
        local.Destroy(later);
        local.Destroy(doomed);
        calls.clear();
        local.DestroyImmediate(c.destroyParent ? parent : doomed);
        std::vector<SceneObject*> made;
        for (int i = 0; i < 50; ++i) {
            made.push_back(&local.CreateObject("made"));
            made.back()->AddComponent<Recorder>().label = "made";
        }
        local.ApplyDestroys();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "doomed.destroy"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "later.destroy"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "made.destroy"), 0);
        EXPECT_EQ(local.roots().size(), (c.destroyParent ? 0u : 1u) + made.size());
        for (SceneObject* o : made) EXPECT_TRUE(o->alive());
    }
}

TEST_F(HookFixture, ARefTakenFirstWhileItsTargetDiesHoldsNothing) {
    // Objects get their liveness token from the first Ref taken to them: one taken in the hooks of
    // a batch to an object that died earlier in the batch (still in memory) is false at once, and
    // one taken to an object whose turn is still to come holds it.
    Scene local;
    SceneObject& a = local.CreateObject("a");
    SceneObject& b = local.CreateObject("b");
    SceneObject& c = local.CreateObject("c");
    b.AddComponent<LatePeeker>().peek = &a;
    b.AddComponent<LatePeeker>().peek = &c;
    local.RunStarts();
    EXPECT_FALSE(a.hasLiveness());
    for (SceneObject* o : {&a, &b, &c}) local.Destroy(*o);
    calls.clear();
    local.ApplyDestroys();
    EXPECT_EQ(calls, std::vector<std::string>({"b misses a", "b holds c"}));
    EXPECT_TRUE(local.roots().empty());
}

TEST_F(HookFixture, AComponentDestroyedBeforeItsStartNeverStarts) {
    // Starts are queued without a Ref: a component that dies while queued leaves its entry empty,
    // and the storage it leaves (taken again by a new object in the same pass) starts only once.
    Scene local;
    auto& killer = local.CreateObject("killer").AddComponent<StartKiller>();
    SceneObject& victim = local.CreateObject("victim");
    victim.AddComponent<Recorder>().label = "victim";
    killer.victim = &victim;
    calls.clear();
    local.RunStarts();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "victim.start"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fresh.start"), 1);
    ASSERT_EQ(local.roots().size(), 2u);
    calls.clear();
    local.RunUpdate();
    EXPECT_EQ(calls, std::vector<std::string>({"fresh.update"}));
}
