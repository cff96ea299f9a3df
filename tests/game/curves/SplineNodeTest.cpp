/*
 * Checks how a SplineNode stores its values and when it raises Changed. A new node takes position
 * and direction from its constructor and starts the rest at defaults; a write that repeats the
 * stored value stays silent, while a differing one is stored and announced once. The second test
 * drives each property through a table of lambdas, with a fresh node and subscriber per row.
 */
#include "curves/SplineNode.h"

#include <gtest/gtest.h>

#include <functional>

using engine::Vector2;
using engine::Vector3;

TEST(SplineNodeTest, ConstructorSetsDefaults) {
    SplineNode node(Vector3(1, 2, 3), Vector3(4, 5, 6));
    EXPECT_EQ(node.Position(), Vector3(1, 2, 3));
    EXPECT_EQ(node.Direction(), Vector3(4, 5, 6));
    EXPECT_EQ(node.Up(), Vector3(0, 1, 0));
    EXPECT_EQ(node.Scale(), Vector2(1, 1));
    EXPECT_EQ(node.Roll(), 0.0f);
}

TEST(SplineNodeTest, OnlyADifferentValueRaisesChanged) {
    // The writeSame lambdas repeat what the node built in the loop below starts with, so changing
    // its constructor arguments means changing the Position and Direction rows too.
    struct Case {
        const char* name;
        std::function<void(SplineNode&)> writeSame;
        std::function<void(SplineNode&)> writeOther;
        std::function<bool(const SplineNode&)> stored;
    };
    const Case cases[] = {
        {"Position", [](SplineNode& n) { n.SetPosition(Vector3(1, 2, 3)); },
         [](SplineNode& n) { n.SetPosition(Vector3(1, 2, 3.0001f)); },
         [](const SplineNode& n) { return n.Position() == Vector3(1, 2, 3.0001f); }},
        {"Direction", [](SplineNode& n) { n.SetDirection(Vector3(4, 5, 6)); },
         [](SplineNode& n) { n.SetDirection(Vector3(-4, 5, 6)); },
         [](const SplineNode& n) { return n.Direction() == Vector3(-4, 5, 6); }},
        {"Up", [](SplineNode& n) { n.SetUp(Vector3(0, 1, 0)); }, [](SplineNode& n) { n.SetUp(Vector3(1, 0, 0)); },
         [](const SplineNode& n) { return n.Up() == Vector3(1, 0, 0); }},
        // A change far below any vector tolerance still counts.
        {"Scale", [](SplineNode& n) { n.SetScale(Vector2(1, 1)); },
         [](SplineNode& n) { n.SetScale(Vector2(1, 1.0000001f)); },
         [](const SplineNode& n) { return n.Scale() == Vector2(1, 1.0000001f); }},
        {"Roll", [](SplineNode& n) { n.SetRoll(0.0f); }, [](SplineNode& n) { n.SetRoll(15.0f); },
         [](const SplineNode& n) { return n.Roll() == 15.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplineNode node(Vector3(1, 2, 3), Vector3(4, 5, 6));
        int raised = 0;
        const SplineNode* sender = nullptr;
        node.Changed.Subscribe([&](const SplineNode& n) {
            ++raised;
            sender = &n;
        });

        c.writeSame(node);
        EXPECT_EQ(raised, 0);

        c.writeOther(node);
        EXPECT_EQ(raised, 1);
        // Compared by address: the handler must receive the node itself, not a copy with equal
        // values.
        EXPECT_EQ(sender, &node);
        EXPECT_TRUE(c.stored(node));
    }
}
