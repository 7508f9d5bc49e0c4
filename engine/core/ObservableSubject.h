#pragma once
// In-process change notification: a lock-free list of callbacks without arguments.
//
//   observable::subject changed;
//   observable::scoped_subscription sub = changed.subscribe([] { ... });
//   changed.notify();  // newest subscriber first
//
// Threads: subscribe, unsubscribe and notify may run on any thread. No lock is held while a callback
// runs, so a callback may subscribe, unsubscribe (itself or others) or notify again. Removed nodes are
// freed only by a clean-up pass that runs while no insertion, removal or notify is in progress.
// All atomics use sequentially consistent ordering; the clean-up pass relies on it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace observable {

namespace detail {

class collection {
public:
    using callback_type = std::function<void()>;

    collection() = default;
    collection(const collection&) = delete;
    collection& operator=(const collection&) = delete;
    // Only the last owner destroys it, so no pass can be running.
    ~collection() {
        node* current = head.load();
        while (current) {
            node* older = current->next;
            delete current;
            current = older;
        }
    }

    // Adds a callback at the head; returns its id (the first is 1).
    uint64_t insert(callback_type callback) {
        uint64_t id = ++lastId;
        node* added = new node{nullptr, std::move(callback), {false}, id};
        {
            active_scope scope(*this);
            node* seen = head.load();
            do {
                added->next = seen;
            } while (!head.compare_exchange_weak(seen, added));
        }
        collect();
        return id;
    }

    // Marks the node of `id` deleted; a later clean-up pass frees it.
    void remove(uint64_t id) {
        {
            active_scope scope(*this);
            for (node* current = head.load(); current; current = current->next) {
                if (current->id == id) {
                    current->deleted.store(true);
                    break;
                }
            }
        }
        collect();
    }

    // Calls every callback not deleted when reached, newest first. A callback's exception ends the
    // pass and reaches the caller.
    void notify() {
        active_scope scope(*this);
        for (node* current = head.load(); current; current = current->next) {
            if (!current->deleted.load()) current->callback();
        }
    }

private:
    struct node {
        node* next;
        callback_type callback;
        std::atomic<bool> deleted;
        uint64_t id;
    };

    // Counts an insertion, removal or notify in progress and waits out a running clean-up pass.
    class active_scope {
    public:
        explicit active_scope(collection& owner) : owner(owner) {
            ++owner.activeCount;
            while (owner.collecting.load()) {
            }
        }
        ~active_scope() { --owner.activeCount; }
        active_scope(const active_scope&) = delete;
        active_scope& operator=(const active_scope&) = delete;

    private:
        collection& owner;
    };

    // Frees deleted nodes while nothing else touches the list; gives up as soon as something starts.
    void collect() {
        if (activeCount.load() != 0) return;
        if (collecting.exchange(true)) return;
        node* previous = nullptr;
        node* current = head.load();
        while (current && activeCount.load() == 0) {
            node* older = current->next;
            if (current->deleted.load()) {
                if (previous) {
                    previous->next = older;
                } else {
                    head.exchange(older);
                }
                delete current;
            } else {
                previous = current;
            }
            current = older;
        }
        collecting.store(false);
    }

    std::atomic<node*> head{nullptr};
    std::atomic<int64_t> activeCount{0};
    std::atomic<bool> collecting{false};
    std::atomic<uint64_t> lastId{0};
};

}  // namespace detail

// A subscription handle. Dropping it leaves the callback subscribed for the life of the subject.
class infinite_subscription {
public:
    infinite_subscription() : unsubscribeAction([] {}), done(std::make_unique<std::atomic<bool>>(false)) {}
    explicit infinite_subscription(std::function<void()> action)
        : unsubscribeAction(std::move(action)), done(std::make_unique<std::atomic<bool>>(false)) {}
    infinite_subscription(infinite_subscription&&) noexcept = default;
    infinite_subscription& operator=(infinite_subscription&&) noexcept = default;
    infinite_subscription(const infinite_subscription&) = delete;
    infinite_subscription& operator=(const infinite_subscription&) = delete;
    ~infinite_subscription() = default;

    // Removes the callback; runs at most once. Does nothing after the subject is gone. When the
    // action throws, a later call retries.
    void unsubscribe() {
        if (!done || !unsubscribeAction) return;
        if (done->exchange(true)) return;
        try {
            unsubscribeAction();
        } catch (...) {
            done->store(false);
            throw;
        }
    }

protected:
    std::function<void()> unsubscribeAction;
    std::unique_ptr<std::atomic<bool>> done;  // null once moved from
};

// A subscription that removes its callback when destroyed or assigned over.
class scoped_subscription : public infinite_subscription {
public:
    scoped_subscription() = default;
    scoped_subscription(infinite_subscription&& other) noexcept : infinite_subscription(std::move(other)) {}
    scoped_subscription(scoped_subscription&&) noexcept = default;
    // Unsubscribes the callback held so far before taking over the other one: otherwise it would stay
    // subscribed with no handle left to remove it, and run against objects already freed.
    scoped_subscription& operator=(scoped_subscription&& other) {
        if (this != &other) {
            unsubscribe();
            infinite_subscription::operator=(std::move(other));
        }
        return *this;
    }
    scoped_subscription& operator=(infinite_subscription&& other) {
        return *this = scoped_subscription(std::move(other));
    }
    ~scoped_subscription() { unsubscribe(); }
};

// A list of callbacks without arguments.
class subject {
public:
    subject() : callbacks(std::make_shared<detail::collection>()) {}
    subject(const subject&) = delete;
    subject& operator=(const subject&) = delete;

    template <class Callback>
    infinite_subscription subscribe(Callback&& callback) {
        uint64_t id = callbacks->insert(std::function<void()>(std::forward<Callback>(callback)));
        std::weak_ptr<detail::collection> weak = callbacks;
        return infinite_subscription([weak, id] {
            if (auto strong = weak.lock()) strong->remove(id);
        });
    }

    // Newest subscriber first; a callback subscribed during the pass is first called by the next one.
    void notify() {
        // Keeps the list alive should a callback destroy the subject itself.
        std::shared_ptr<detail::collection> keep = callbacks;
        keep->notify();
    }

private:
    std::shared_ptr<detail::collection> callbacks;
};

}  // namespace observable
