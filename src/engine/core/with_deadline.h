// Ends a wait at a deadline: the awaited operation and a tree timer race, and whichever comes
// first decides. Awaiting yields the operation's result, or its empty form at the deadline:
//   bool               -> false            (a signal without arguments, a bool task)
//   std::optional<X>   -> std::nullopt     (a signal with arguments, an optional task)
//   void               -> bool, false      (a Task<>: true when it finished in time)
//   anything else T    -> std::optional<T>
//
//   auto reply = co_await with_deadline(*tree(), request->completed.next(), 20.0);
//   if (!reply) co_return CommunityResult{.ok = false, .error = tr("...")};
//
// At the deadline the inner wait is cancelled, so its coroutine frame is gone and nothing
// resumes later. The deadline counts while paused unless `process_always` is false.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/core/scene_tree.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"

namespace engine {

namespace detail {

template <class A>
using AwaitResult = decltype(std::declval<A &>().await_resume());

template <class A>
decltype(auto) as_awaiter(A &&awaitable) {
    if constexpr (requires { std::forward<A>(awaitable).operator co_await(); })
        return std::forward<A>(awaitable).operator co_await();
    else
        return std::forward<A>(awaitable);
}

template <class R>
struct DeadlineOf {
    using type = std::optional<R>;
    static type wrap(R &&value) { return type(std::move(value)); }
};
template <>
struct DeadlineOf<void> {
    using type = bool;
};
template <>
struct DeadlineOf<bool> {
    using type = bool;
    static type wrap(bool value) { return value; }
};
template <class X>
struct DeadlineOf<std::optional<X>> {
    using type = std::optional<X>;
    static type wrap(std::optional<X> &&value) { return std::move(value); }
};

template <class Out>
struct DeadlineRace {
    Signal<> decided;
    bool done = false;
    Out value{};
};

template <class Awaiter, class Out>
Task<> deadline_runner(Awaiter awaiter, std::shared_ptr<DeadlineRace<Out>> race) {
    using R = AwaitResult<Awaiter>;
    if constexpr (std::is_void_v<R>) {
        co_await awaiter;
        if (race->done) co_return;
        race->value = true;
    } else {
        R result = co_await awaiter;
        if (race->done) co_return;
        race->value = DeadlineOf<std::remove_cvref_t<R>>::wrap(std::move(result));
    }
    race->done = true;
    race->decided.emit();
}

template <class R>
using DeadlineResult = typename DeadlineOf<std::remove_cvref_t<R>>::type;

}  // namespace detail

template <class A>
auto with_deadline(SceneTree &tree, A &&awaitable, double seconds, bool process_always = true)
    -> Task<detail::DeadlineResult<
        detail::AwaitResult<decltype(detail::as_awaiter(std::forward<A>(awaitable)))>>> {
    using Awaiter = std::remove_cvref_t<decltype(detail::as_awaiter(std::forward<A>(awaitable)))>;
    using Out = detail::DeadlineResult<detail::AwaitResult<Awaiter>>;
    auto race = std::make_shared<detail::DeadlineRace<Out>>();
    Task<> runner =
        detail::deadline_runner<Awaiter, Out>(detail::as_awaiter(std::forward<A>(awaitable)), race);
    if (!race->done) {
        auto timer = tree.create_timer(seconds, process_always);
        Connection on_timeout = timer->timeout.connect([race] {
            if (race->done) return;
            race->done = true;
            race->decided.emit();
        });
        co_await race->decided;
        on_timeout.disconnect();
        runner.cancel();
    }
    co_return race->value;
}

}  // namespace engine
