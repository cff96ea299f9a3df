#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

/// Multicast notification: handlers run synchronously, in the order they subscribed.
/// A raise works on the handlers subscribed when it starts; one removed while the raise is
/// running is skipped, one added while it runs waits for the next raise.
template <typename... Args>
class Event {
public:
    /// A listener; it receives the raise's arguments.
    using Handler = std::function<void(Args...)>;
    /// Identifies one subscription; 0 is never handed out, so it can mean "not subscribed".
    using Token = std::uint64_t;

    Event() = default;
    // Subscribers hold tokens of this very event; a copy would notify them twice.
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    /// Adds `handler` after the existing ones; returns the token that removes it.
    Token Subscribe(Handler handler) {
        auto entry = std::make_shared<Entry>();
        entry->token = ++lastToken_;
        entry->handler = std::move(handler);
        entries_.push_back(entry);
        return entry->token;
    }

    /// Removes one subscription; unknown or already removed tokens are ignored.
    /// Returns whether a subscription was removed.
    bool Unsubscribe(Token token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->token == token) {
                (*it)->alive = false;
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }

    /// Calls the handlers in subscription order with `args`.
    void Raise(Args... args) {
        if (entries_.empty()) return;
        // Handlers may subscribe or unsubscribe (even themselves) while being called.
        const std::vector<std::shared_ptr<Entry>> snapshot = entries_;
        for (const auto& entry : snapshot) {
            if (entry->alive) entry->handler(args...);
        }
    }

    /// Number of current subscriptions.
    std::size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        Token token = 0;
        Handler handler;
        bool alive = true;
    };

    std::vector<std::shared_ptr<Entry>> entries_;
    Token lastToken_ = 0;
};
