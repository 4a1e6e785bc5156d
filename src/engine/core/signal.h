// A typed signal: handlers connect, the owner emits. Named for what happened (`closed`,
// `jobs_changed`) and declared as a public member of the emitting class.
//
//   Signal<int, std::string> finished;
//   finished.connect(this, &Hud::_on_finished);            // disconnects itself when `this` dies
//   finished.connect([](int n, std::string s) { ... }, CONNECT_ONE_SHOT | CONNECT_DEFERRED);
//   auto args = co_await finished.next();                  // optional<tuple<int, std::string>>
//
// Emission works on a snapshot, so handlers may connect, disconnect or free things freely; a
// connection removed during emission is not called afterwards. Handlers bound to a receiver
// object are skipped and dropped once the receiver is freed. Deferred connections run later on
// the main loop's queue (never inside `emit`), with the arguments copied. A coroutine awaiting
// the signal resumes inline at the emission; if the signal is destroyed first (its emitter was
// freed), the coroutine resumes on the queue with an empty result, so it never hangs.
#pragma once

#include <array>
#include <coroutine>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/deferred_queue.h"
#include "engine/core/object.h"
#include "engine/core/suspension.h"

namespace engine {

enum ConnectFlags : unsigned {
    CONNECT_DEFAULT = 0,
    CONNECT_DEFERRED = 1,  // the handler runs on the main loop's queue
    CONNECT_ONE_SHOT = 2,  // disconnected at the first emission, before the handler runs
};

namespace detail {
struct SlotBase {
    bool connected = true;
};
}  // namespace detail

// Handle of one connection; it does not keep the signal alive.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SlotBase> slot) : _slot(std::move(slot)) {}
    void disconnect() {
        if (auto slot = _slot.lock()) slot->connected = false;
    }
    bool connected() const {
        auto slot = _slot.lock();
        return slot && slot->connected;
    }

private:
    std::weak_ptr<detail::SlotBase> _slot;
};

// What awaiting a signal yields: bool (false when the emitter went away) for no arguments,
// std::optional<A> for one, std::optional<std::tuple<A...>> for more.
template <class... Args>
struct SignalResult {
    using type = std::optional<std::tuple<std::decay_t<Args>...>>;
};
template <>
struct SignalResult<> {
    using type = bool;
};
template <class A>
struct SignalResult<A> {
    using type = std::optional<std::decay_t<A>>;
};

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;
    using Result = typename SignalResult<Args...>::type;

    Signal() : _state(std::make_shared<State>()) {}
    ~Signal();
    Signal(const Signal &) = delete;
    Signal &operator=(const Signal &) = delete;

    Connection connect(Handler handler, unsigned flags = CONNECT_DEFAULT) {
        return _add(std::move(handler), nullptr, flags, nullptr);
    }
    // Dropped automatically once `receiver` is freed.
    Connection connect(const Object *receiver, Handler handler, unsigned flags = CONNECT_DEFAULT) {
        return _add(std::move(handler), receiver, flags, nullptr);
    }
    // A member function of a receiver; such a connection has an identity, so it can be tested
    // and removed by (receiver, method). Connecting the same pair twice keeps one connection.
    // Only a live slot counts: a new receiver may be born at a freed one's address.
    template <class T, class... M>
    requires std::is_base_of_v<Object, T> Connection connect(T *receiver, void (T::*method)(M...),
                                                             unsigned flags = CONNECT_DEFAULT) {
        Key key = _key(receiver, method);
        for (auto &slot : _state->slots)
            if (slot->live() && slot->has_key && slot->key == key) return Connection(slot);
        return _add([receiver, method](Args... args) { (receiver->*method)(args...); }, receiver,
                    flags, &key);
    }
    // A member function receiving the signal's arguments followed by extra bound values.
    template <class T, class... M, class... Extra>
    requires std::is_base_of_v<Object, T> Connection connect_bound(T *receiver,
                                                                   void (T::*method)(M...),
                                                                   unsigned flags, Extra... extra) {
        return _add(
            [receiver, method, extra...](Args... args) { (receiver->*method)(args..., extra...); },
            receiver, flags, nullptr);
    }

    template <class T, class... M>
    bool is_connected(const T *receiver, void (T::*method)(M...)) const {
        Key key = _key(receiver, method);
        for (auto &slot : _state->slots)
            if (slot->connected && slot->has_key && slot->key == key && slot->receiver) return true;
        return false;
    }
    template <class T, class... M>
    void disconnect(const T *receiver, void (T::*method)(M...)) {
        Key key = _key(receiver, method);
        for (auto &slot : _state->slots)
            if (slot->has_key && slot->key == key) slot->connected = false;
    }
    // Every connection made with this receiver.
    void disconnect(const Object *receiver) {
        WeakRef<Object> ref(const_cast<Object *>(receiver));
        for (auto &slot : _state->slots)
            if (slot->has_receiver && slot->receiver == ref) slot->connected = false;
    }
    void disconnect_all() {
        for (auto &slot : _state->slots) slot->connected = false;
    }
    // Live connections (receivers still alive); coroutines waiting are not counted.
    int connection_count() const {
        int count = 0;
        for (auto &slot : _state->slots)
            if (slot->live()) ++count;
        return count;
    }
    bool has_connections() const { return connection_count() > 0; }

    void emit(Args... args);

    // Awaitable for the next emission.
    class Awaiter;
    Awaiter next() { return Awaiter(_state); }
    Awaiter operator co_await() { return next(); }

private:
    using Key = std::array<unsigned char, 24>;
    struct Slot : detail::SlotBase {
        Handler handler;
        WeakRef<Object> receiver;
        bool has_receiver = false;
        unsigned flags = 0;
        bool has_key = false;
        Key key{};
        bool live() const { return connected && (!has_receiver || receiver); }
    };
    struct Waiter {
        detail::SuspensionPtr suspension;
        Result result{};
    };
    struct State {
        std::vector<std::shared_ptr<Slot>> slots;
        std::vector<std::shared_ptr<Waiter>> waiters;
        bool destroyed = false;
        int emitting = 0;
    };

    template <class T, class Method>
    static Key _key(const T *receiver, Method method) {
        static_assert(sizeof(Method) + sizeof(const void *) <= sizeof(Key));
        Key key{};
        const void *object = static_cast<const void *>(receiver);
        std::memcpy(key.data(), &object, sizeof object);
        std::memcpy(key.data() + sizeof object, &method, sizeof method);
        return key;
    }

    Connection _add(Handler handler, const Object *receiver, unsigned flags, const Key *key) {
        auto slot = std::make_shared<Slot>();
        slot->handler = std::move(handler);
        if (receiver) {
            slot->receiver = WeakRef<Object>(const_cast<Object *>(receiver));
            slot->has_receiver = true;
        }
        slot->flags = flags;
        if (key) {
            slot->has_key = true;
            slot->key = *key;
        }
        if (_state->emitting == 0) _prune();
        _state->slots.push_back(slot);
        return Connection(slot);
    }

    void _prune() {
        auto &slots = _state->slots;
        std::erase_if(slots, [](const std::shared_ptr<Slot> &s) { return !s->live(); });
    }

    std::shared_ptr<State> _state;
};

template <class... Args>
class Signal<Args...>::Awaiter {
public:
    explicit Awaiter(std::shared_ptr<State> state) : _state(std::move(state)) {}
    bool await_ready() const { return _state->destroyed; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        auto state = _state;  // `this` may die with the frame inside suspend()
        auto waiter = std::make_shared<Waiter>();
        waiter->suspension = detail::suspend(handle);
        if (!waiter->suspension) return;
        _waiter = waiter;
        state->waiters.push_back(std::move(waiter));
    }
    Result await_resume() {
        auto waiter = _waiter.lock();
        return waiter ? std::move(waiter->result) : Result{};
    }

private:
    std::shared_ptr<State> _state;
    // Weak: the waiter owns this frame through its suspension, and whoever resumes the frame
    // holds the waiter meanwhile.
    std::weak_ptr<Waiter> _waiter;
};

template <class... Args>
Signal<Args...>::~Signal() {
    _state->destroyed = true;
    _state->slots.clear();
    std::vector<std::shared_ptr<Waiter>> waiters;
    waiters.swap(_state->waiters);
    if (waiters.empty()) return;
    // Resuming here would run the waiting coroutines inside the emitter's destructor; wake them
    // from the queue instead. Without a queue they are destroyed.
    DeferredQueue *queue = DeferredQueue::main();
    if (!queue) return;
    for (auto &waiter : waiters) queue->push([waiter] { waiter->suspension->resume(); });
}

template <class... Args>
void Signal<Args...>::emit(Args... args) {
    std::shared_ptr<State> state = _state;  // the signal may be destroyed by a handler
    std::vector<std::shared_ptr<Slot>> slots = state->slots;
    std::vector<std::shared_ptr<Waiter>> waiters;
    waiters.swap(state->waiters);
    ++state->emitting;
    for (auto &slot : slots) {
        if (state->destroyed) break;
        if (!slot->live()) continue;
        if (slot->flags & CONNECT_ONE_SHOT) slot->connected = false;
        if (slot->flags & CONNECT_DEFERRED) {
            auto call = [handler = slot->handler,
                         stored = std::make_tuple(std::decay_t<Args>(args)...)]() mutable {
                std::apply(handler, stored);
            };
            if (slot->has_receiver)
                call_deferred(slot->receiver, std::move(call));
            else
                call_deferred(std::move(call));
        } else {
            slot->handler(args...);
        }
    }
    --state->emitting;
    if (state->emitting == 0 && !state->destroyed) _prune();
    for (auto &waiter : waiters) {
        if constexpr (sizeof...(Args) == 0) {
            waiter->result = true;
        } else if constexpr (sizeof...(Args) == 1) {
            waiter->result.emplace(args...);
        } else {
            waiter->result.emplace(args...);
        }
        waiter->suspension->resume();
    }
}

}  // namespace engine
