/*
 * Checks an event that calls its handlers in subscription order with the raised arguments and
 * removes them by the token Subscribe returned. The last case edits the subscriptions from inside
 * a running handler, which settles what a raise in progress still calls.
 */
#include "curves/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EventTest, RaisesInSubscriptionOrderWithArguments) {
    Event<int, const std::string&> event;
    std::vector<std::string> calls;
    event.Subscribe([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    event.Subscribe([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
    event.Subscribe([&](int n, const std::string& s) { calls.push_back("c" + std::to_string(n) + s); });

    event.Raise(7, "x");

    EXPECT_EQ(calls, (std::vector<std::string>{"a7x", "b7x", "c7x"}));
}

TEST(EventTest, UnsubscribeRemovesOnlyThatHandler) {
    Event<> event;
    std::vector<int> calls;
    const auto first = event.Subscribe([&] { calls.push_back(1); });
    event.Subscribe([&] { calls.push_back(2); });
    // The same handler twice is two subscriptions, each removed by its own token.
    const auto third = event.Subscribe([&] { calls.push_back(1); });

    EXPECT_TRUE(event.Unsubscribe(first));
    // A token works once; a spent token and 0 both report false.
    EXPECT_FALSE(event.Unsubscribe(first));
    EXPECT_FALSE(event.Unsubscribe(0));
    event.Raise();
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));

    EXPECT_TRUE(event.Unsubscribe(third));
    EXPECT_EQ(event.Count(), 1u);
}

TEST(EventTest, HandlersMayChangeTheSubscriptionsWhileBeingRaised) {
    Event<> event;
    std::vector<int> calls;
    // Declared ahead of the lambda, which captures them by reference: their real values exist only
    // after Subscribe returns.
    Event<>::Token second = 0;
    Event<>::Token self = 0;
    self = event.Subscribe([&] {
        calls.push_back(1);
        event.Unsubscribe(self);
        event.Unsubscribe(second);  // later in this raise: must not run
        event.Subscribe([&] { calls.push_back(3); });  // runs from the next raise on
    });
    second = event.Subscribe([&] { calls.push_back(2); });

    event.Raise();
    EXPECT_EQ(calls, (std::vector<int>{1}));

    event.Raise();
    // Just the handler added during the first raise is left, so the second raise appends a single
    // 3.
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}
