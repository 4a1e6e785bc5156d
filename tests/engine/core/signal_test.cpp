/*
 * Checks how a signal calls its handlers: in what order, how often, and what happens when
 * connections or receivers change while it is in use. Handlers are either lambdas, controlled
 * through the returned Connection, or member functions of an Object, identified by receiver and
 * method. Direct handlers run inside emit(), whereas deferred ones are queued and run when the
 * test tree takes a step. Several cases free a receiver first and emit or flush afterwards, so a
 * stale pointer shows up as a memory error in a sanitizer build.
 */
#include "engine/core/signal.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_tree.h"

namespace {

using engine::Connection;
using engine::Object;
using engine::Signal;

// Deriving from Object is what ties a connection to the receiver's lifetime. on_value_with packs
// both arguments into one number, so a swapped order shows in the result.
struct Receiver : Object {
    std::vector<int> got;
    void on_value(int v) { got.push_back(v); }
    void on_value_with(int v, int extra) { got.push_back(v * 100 + extra); }
};

TEST(Signal, HandlersRunInConnectionOrderWithArguments) {
    Signal<int, std::string> sig;
    std::vector<std::string> calls;
    sig.connect([&](int n, std::string s) { calls.push_back("a" + std::to_string(n) + s); });
    sig.connect([&](int n, std::string s) { calls.push_back("b" + std::to_string(n) + s); });
    // Both handlers take the string by value and both must see "x", so the first call may not move
    // the argument away from the second.
    sig.emit(7, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a7x", "b7x"}));
}

TEST(Signal, OneShotRunsOnceEvenWhenReEmittedFromItsHandler) {
    Signal<> sig;
    int count = 0;
    // The handler emits again before it returns. The connection must therefore be gone before the
    // handler is called; removing it afterwards would let the handler call itself without end.
    sig.connect(
        [&] {
            ++count;
            sig.emit();
        },
        engine::CONNECT_ONE_SHOT);
    sig.emit();
    sig.emit();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(sig.connection_count(), 0);
}

TEST(Signal, DisconnectDuringEmissionStopsTheLaterHandler) {
    Signal<> sig;
    Connection second;
    int second_calls = 0;
    // Captures second by reference, because the connection it must cut is only made on the next
    // line.
    sig.connect([&] { second.disconnect(); });
    second = sig.connect([&] { ++second_calls; });
    sig.emit();
    EXPECT_EQ(second_calls, 0);
    EXPECT_FALSE(second.connected());
}

TEST(Signal, HandlerConnectedDuringEmissionRunsFromTheNextEmission) {
    Signal<> sig;
    int late = 0;
    bool added = false;
    // The flag limits this to one added handler; without it every emission would connect another.
    // The new handler misses the emission that added it, so late is 0 after the first and 1 after
    // the second.
    sig.connect([&] {
        if (!added) {
            added = true;
            sig.connect([&] { ++late; });
        }
    });
    sig.emit();
    EXPECT_EQ(late, 0);
    sig.emit();
    EXPECT_EQ(late, 1);
}

TEST(Signal, FreedReceiverIsDisconnected) {
    Signal<int> sig;
    auto receiver = std::make_unique<Receiver>();
    // Points into the receiver, so it may be read only until the reset() below.
    std::vector<int> *seen = &receiver->got;
    sig.connect(receiver.get(), &Receiver::on_value);
    sig.emit(1);
    EXPECT_EQ(*seen, std::vector<int>{1});
    receiver.reset();
    EXPECT_EQ(sig.connection_count(), 0);
    sig.emit(2);  // must not touch the freed receiver (the sanitizer build would catch it)
}

TEST(Signal, MemberConnectionsHaveAnIdentity) {
    Signal<int> sig;
    Receiver r;
    sig.connect(&r, &Receiver::on_value);
    // Connecting the same receiver and method again adds nothing: one emission of 3 is recorded
    // once, and a single disconnect() removes the connection.
    sig.connect(&r, &Receiver::on_value);
    EXPECT_TRUE(sig.is_connected(&r, &Receiver::on_value));
    sig.emit(3);
    EXPECT_EQ(r.got, std::vector<int>{3});
    sig.disconnect(&r, &Receiver::on_value);
    EXPECT_FALSE(sig.is_connected(&r, &Receiver::on_value));
    sig.emit(4);
    EXPECT_EQ(r.got, std::vector<int>{3});
}

// Freed objects' storage is reused by the allocator; a connection keyed by a dead receiver's
// address must not stand in for a new receiver's at that address.
TEST(Signal, AReceiverBornWhereAFreedOneLivedGetsAConnectionOfItsOwn) {
    Signal<int> sig;
    // Building both receivers in one buffer guarantees the shared address, which the heap would
    // give only by chance. Placement new also means that each destructor has to be called by hand.
    alignas(Receiver) unsigned char storage[sizeof(Receiver)];
    auto *first = new (storage) Receiver();
    sig.connect(first, &Receiver::on_value);
    first->~Receiver();
    auto *second = new (storage) Receiver();
    sig.connect(second, &Receiver::on_value);
    // If the first receiver's connection had survived, this connect could have passed for a
    // duplicate and the new receiver would have got nothing.
    EXPECT_TRUE(sig.is_connected(second, &Receiver::on_value));
    sig.emit(5);
    EXPECT_EQ(second->got, std::vector<int>{5});
    second->~Receiver();
}

TEST(Signal, BoundArgumentsFollowTheSignalsOwn) {
    Signal<int> sig;
    Receiver r;
    // The emitted 2 comes first and the bound 5 last: 2 * 100 + 5 = 205. The other order would
    // give 502.
    sig.connect_bound(&r, &Receiver::on_value_with, engine::CONNECT_DEFAULT, 5);
    sig.emit(2);
    EXPECT_EQ(r.got, std::vector<int>{205});
}

TEST(Signal, DeferredHandlerRunsAtTheFlushNotInsideEmit) {
    velmora::test::TestTree t;
    Signal<std::string> sig;
    std::vector<std::string> order;
    // Connected first but run last, so its place in the result comes from the queue and not from
    // connection order. The argument must be kept until the flush, after emit() has returned.
    sig.connect([&](std::string s) { order.push_back("deferred " + s); }, engine::CONNECT_DEFERRED);
    sig.connect([&](std::string s) { order.push_back("direct " + s); });
    sig.emit("a");
    order.push_back("after emit");
    t.step();
    EXPECT_EQ(order, (std::vector<std::string>{"direct a", "after emit", "deferred a"}));
}

TEST(Signal, DeferredHandlerOfAReceiverFreedBeforeTheFlushDoesNotRun) {
    velmora::test::TestTree t;
    Signal<int> sig;
    auto receiver = std::make_unique<Receiver>();
    sig.connect(receiver.get(), &Receiver::on_value, engine::CONNECT_DEFERRED);
    // Queues a call for a receiver that is gone by the time the queue is flushed.
    sig.emit(1);
    receiver.reset();
    t.step();  // the queued call is skipped: the sanitizer build fails on a use after free
    SUCCEED();
}

}  // namespace
