// Coroutines on the main loop. A function returning `Task<T>` starts at once and runs until its
// first wait; it may finish without ever waiting, and awaiting a finished task continues at once.
// A task may be awaited by several coroutines, or by none (fire and forget: the coroutine runs to
// its end on its own).
//
//   Task<bool> FinishPortal::_complete_run(WeakRef<Ball> ball) {
//       co_await tree()->wait_seconds(0.16);
//       if (!ball || !is_inside_tree()) co_return false;
//       ...
//   }
//
// A member coroutine of an Object-derived class is bound to its object (`*this`), as is a free
// coroutine whose first parameter is an Object-derived reference. Once that object is freed the
// coroutine is destroyed at its next wake-up instead of resumed, so its frame never touches a
// freed object. A destroyed (cancelled) task never produces a value; the coroutines awaiting it
// are cancelled with it, since they cannot go on without its result.
#pragma once

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/suspension.h"

namespace engine {

template <class T = void>
class Task;

namespace detail {

template <class T>
struct TaskCore : TaskCoreBase {
    std::optional<T> value;
    bool finished = false;  // completed or cancelled
    std::vector<SuspensionPtr> continuations;
    std::vector<std::function<void(const T &)>> callbacks;
    bool done() const { return finished && value.has_value(); }
    bool cancelled() const { return finished && !value.has_value(); }
};

struct VoidValue {};

[[noreturn]] void task_unhandled_exception();

// Picks the Object overload for any pointer to a complete Object-derived class. A lambda
// coroutine's closure type is still incomplete inside its own body, so it takes the other one
// (type traits would reject the incomplete type outright).
inline Object *as_bindable(Object *object) { return object; }
inline Object *as_bindable(const Object *object) { return const_cast<Object *>(object); }
inline Object *as_bindable(const volatile void *) { return nullptr; }

template <class T>
using CoreValue = std::conditional_t<std::is_void_v<T>, VoidValue, T>;

template <class T>
class TaskPromiseBase : public PromiseBase {
public:
    using Core = TaskCore<CoreValue<T>>;

    TaskPromiseBase() { core = _core = std::make_shared<Core>(); }
    // Binding: the first argument of a member coroutine is its object.
    template <class First, class... Rest>
    TaskPromiseBase(First &first, Rest &...) : TaskPromiseBase() {
        if constexpr (!std::is_pointer_v<std::remove_cvref_t<First>>) {
            if (Object *object = as_bindable(&first)) {
                bound = WeakRef<Object>(object);
                has_bound = true;
            }
        }
    }

    // Runs when the frame goes away, finished or destroyed: wakes (or cancels) the awaiters.
    ~TaskPromiseBase() {
        std::shared_ptr<Core> core_ref = _core;
        core_ref->finished = true;
        auto continuations = std::move(core_ref->continuations);
        core_ref->continuations.clear();
        if (core_ref->value) {
            auto callbacks = std::move(core_ref->callbacks);
            for (auto &callback : callbacks) callback(*core_ref->value);
            for (auto &c : continuations) c->resume();
        } else {
            core_ref->callbacks.clear();
            for (auto &c : continuations) c->cancel();
        }
    }

    Task<T> get_return_object();
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { task_unhandled_exception(); }

protected:
    std::shared_ptr<Core> _core;
};

template <class T>
class TaskPromise : public TaskPromiseBase<T> {
public:
    using TaskPromiseBase<T>::TaskPromiseBase;
    template <class U>
    requires std::convertible_to<U, T>
    void return_value(U &&value) { this->_core->value.emplace(std::forward<U>(value)); }
};

template <>
class TaskPromise<void> : public TaskPromiseBase<void> {
public:
    using TaskPromiseBase<void>::TaskPromiseBase;
    void return_void() { _core->value.emplace(); }
};

}  // namespace detail

template <class T>
class Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Core = detail::TaskCore<detail::CoreValue<T>>;

    Task() = default;
    explicit Task(std::shared_ptr<Core> core) : _core(std::move(core)) {}

    bool valid() const { return _core != nullptr; }
    // Ran to its end (a value is there).
    bool done() const { return _core && _core->done(); }
    // Was destroyed before its end.
    bool cancelled() const { return _core && _core->cancelled(); }
    bool running() const { return _core && !_core->finished; }

    // The value of a done task.
    template <class U = T>
    requires(!std::is_void_v<U>) const U &result() const { return *_core->value; }

    // Destroys the coroutine where it waits; a task that is running right now (cancelling
    // itself) or already finished is left alone.
    void cancel() {
        if (!_core) return;
        if (auto suspension = _core->current.lock()) suspension->cancel();
    }

    // Calls `fn` with the value when the task ends (at once if it is done); never when
    // cancelled. For code that is not itself a coroutine.
    template <class F>
    void then(F fn) {
        if (!_core) return;
        if constexpr (std::is_void_v<T>) {
            if (_core->done()) {
                fn();
            } else if (!_core->finished) {
                _core->callbacks.push_back(
                    [fn = std::move(fn)](const detail::VoidValue &) mutable { fn(); });
            }
        } else {
            if (_core->done()) {
                fn(*_core->value);
            } else if (!_core->finished) {
                _core->callbacks.push_back(std::move(fn));
            }
        }
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<Core> core) : _core(std::move(core)) {}
        bool await_ready() const { return _core->done(); }
        template <class Promise>
        void await_suspend(std::coroutine_handle<Promise> handle) {
            auto core = _core;
            if (core->cancelled()) {
                handle.destroy();
                return;
            }
            auto suspension = detail::suspend(handle);
            if (suspension) core->continuations.push_back(std::move(suspension));
        }
        T await_resume() {
            if constexpr (!std::is_void_v<T>) return *_core->value;
        }

    private:
        std::shared_ptr<Core> _core;
    };

    Awaiter operator co_await() const { return Awaiter(_core); }

private:
    std::shared_ptr<Core> _core;
};

template <class T>
Task<T> detail::TaskPromiseBase<T>::get_return_object() {
    return Task<T>(_core);
}

}  // namespace engine
