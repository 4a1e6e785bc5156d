/*
 * Checks object ids and the weak handles built on them. An id belongs to one object for good, so a
 * handle to a freed object reads as null even if a new object takes over its address.
 */
#include "engine/core/object.h"

#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::Object;
using engine::ObjectId;
using engine::WeakRef;

class Thing : public Object {};
class OtherThing : public Object {};

TEST(Object, FreedObjectsIdIsNeverHandedOutAgain) {
    std::set<ObjectId> freed;
    for (int i = 0; i < 100; ++i) {
        auto thing = std::make_unique<Thing>();
        freed.insert(thing->id());
    }
    // Same sizes allocated again land at the same addresses; the ids must still be new.
    for (int i = 0; i < 100; ++i) {
        auto thing = std::make_unique<Thing>();
        EXPECT_EQ(freed.count(thing->id()), 0u);
        // Zero is never given to a live object.
        EXPECT_NE(thing->id(), 0u);
    }
}

TEST(Object, WeakHandleReadsNullOnceFreedAndKeepsTheId) {
    auto thing = std::make_unique<Thing>();
    WeakRef<Thing> ref(thing.get());
    ObjectId id = thing->id();
    EXPECT_EQ(ref.get(), thing.get());
    EXPECT_FALSE(ref.is_expired());
    thing.reset();
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(ref.is_expired());
    // The id stays readable after the object is gone, so an expired handle still tells which
    // object it meant.
    EXPECT_EQ(ref.id(), id);
}

TEST(Object, WeakHandlesCompareByIdentity) {
    Thing a, b;
    WeakRef<Object> a1(&a), a2(&a), b1(&b);
    EXPECT_EQ(a1, a2);
    EXPECT_NE(a1, b1);
    WeakRef<Thing> typed(&a);
    // Handles of different static types compare by the object they refer to.
    EXPECT_TRUE(a1 == typed);
    EXPECT_EQ(WeakRef<Object>(), WeakRef<Object>(nullptr));
}

TEST(Object, CastAnswersEmptyForAnotherType) {
    Thing thing;
    WeakRef<Object> ref(&thing);
    EXPECT_EQ(ref.cast<Thing>().get(), &thing);
    // A failed cast gives an empty handle; nothing is thrown.
    EXPECT_EQ(ref.cast<OtherThing>().get(), nullptr);
}

}  // namespace
