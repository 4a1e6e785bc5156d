/*
 * Simulates bodies and areas with Bullet behind ids, and answers ray, overlap and sweep queries.
 * Each body keeps its settings and shape slots in engine terms; rebuild turns the slots into
 * Bullet shapes, and attach writes the settings into the Bullet object as it enters the world. A
 * step places kinematic bodies, runs force callbacks, lets Bullet simulate once, gathers contacts
 * and then works out area overlaps. Area events are only queued there, and flush_events delivers
 * them. Callbacks may change or free bodies, so ids are looked up again around them.
 */
#include "engine/physics/physics_space.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/physics/bullet_shape_factory.h"

namespace engine {

namespace {

// Manifold points farther apart than this are the solver's look-ahead, not touches, unless the
// solver pushed on them: a fast body stopped at a wall within one step meets it on a look-ahead
// point, and that blow must be reported like any other.
constexpr btScalar CONTACT_REPORT_DISTANCE = 0.005f;
// Minimum mass of a rigid body, so inverse mass and inertia stay finite.
constexpr float MIN_MASS = 0.001f;
// A safe fraction backs off this far (metres) from the first touch of a shape cast.
constexpr float CAST_BACK_OFF = 0.001f;
// Twelve halvings narrow the interval 4096-fold: one from 0 to 0.5 ends about 0.00012 wide, as a
// fraction of the motion.
constexpr int CAST_REFINE_STEPS = 12;

btVector3 bt(const Vector3 &v) {
    return {v.x, v.y, v.z};
}
Vector3 vec(const btVector3 &v) {
    return {v.x(), v.y(), v.z()};
}

// Basis holds its axes as columns x, y and z, while btMatrix3x3 takes its nine numbers row by row,
// so the first row is the x component of each axis. Passing the axes straight through would give
// the transposed, that is the inverse, rotation.
btMatrix3x3 bt_rotation(const Basis &b) {
    return {b.x.x, b.y.x, b.z.x, b.x.y, b.y.y, b.z.y, b.x.z, b.y.z, b.z.z};
}

Basis basis_of(const btMatrix3x3 &m) {
    return {{m[0][0], m[1][0], m[2][0]}, {m[0][1], m[1][1], m[2][1]}, {m[0][2], m[1][2], m[2][2]}};
}

// Splits an affine transform into a rotation (a proper one, also for mirrored bases) and the
// absolute scale along its own axes.
void split(const Transform3D &t, btTransform &rotation, Vector3 &scale) {
    // A basis with columns (-2, 0, 0), (0, 3, 0) and (0, 0, 1) has scale (2, 3, 1); its normalised
    // axes have determinant -1, and flipping x makes them the identity. The mirroring is lost in
    // the result.
    Basis o = t.basis.orthonormalized();
    scale = t.basis.column_lengths();
    if (o.determinant() < 0.0f) o.x = -o.x;
    // A degenerate axis cannot be orthonormalised; fall back to the identity rotation.
    if (!(std::fabs(o.determinant() - 1.0f) < 0.01f)) o = Basis();
    rotation = btTransform(bt_rotation(o), bt(t.origin));
}

btScalar combine_friction(const btCollisionObject *a, const btCollisionObject *b) {
    return std::min(a->getFriction(), b->getFriction());
}

// Bounces add up but stop at 1, so 0.7 and 0.6 give 1, not 1.3.
btScalar combine_bounce(const btCollisionObject *a, const btCollisionObject *b) {
    return std::clamp(a->getRestitution() + b->getRestitution(), btScalar(0), btScalar(1));
}

}  // namespace

// Member order matters: the Bullet world uses the dispatcher, broadphase, solver and configuration
// declared before it and is destroyed before them. The factory comes before the bodies, so it
// outlives the shapes it built for them.
struct PhysicsSpace::Impl {
    // One shape as the caller added it; its position in `slots` is the index the public calls
    // take. built_version is the shape's version at the last rebuild, and a difference makes
    // sync_shapes rebuild the body.
    struct ShapeSlot {
        std::shared_ptr<const Shape3D> shape;
        Transform3D local;
        bool disabled = false;
        std::uint64_t built_version = 0;
    };
    // A slot that became a Bullet shape. Disabled, empty and unbuildable slots have no child, so
    // child and slot numbers can differ: with slot 0 disabled, child 0 may be slot 1. `local`
    // already includes the body's scale.
    struct Child {
        int slot = 0;
        std::unique_ptr<BulletShape> built;
        btTransform local;
    };
    // Settings here are the lasting copy: the Bullet object is refreshed from them whenever the
    // body enters the world, so they survive rebuilds and mode changes. The mode lists and
    // Bullet's user pointer hold raw pointers to a Body, which works because each sits in its own
    // unique_ptr and keeps its address.
    struct Body {
        PhysicsBodyId id = 0;
        PhysicsBodyMode mode = PhysicsBodyMode::Static;
        std::uint32_t layer = 1, mask = 1;
        std::uint64_t owner_id = 0;
        void *owner = nullptr;

        std::vector<ShapeSlot> slots;
        bool shapes_dirty = true;
        // Declared before the compound and the object so that the children are destroyed last: the
        // object points at a shape and the compound at the children's shapes, and neither owns
        // them.
        std::vector<Child> children;
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btRigidBody> object;
        // True only with at least one child, because attach refuses a body without shapes; code
        // that sees it set may use the collision shape.
        bool in_world = false;

        // The pose as given by the caller, mirroring and shear included. For a rigid body the
        // simulation moves on without it, so transform_of must be asked instead.
        Transform3D transform;
        // The scale the children were built with; place compares against it to decide whether a
        // move needs a rebuild.
        Vector3 scale{1, 1, 1};
        float mass = 1.0f, friction = 1.0f, bounce = 0.0f, gravity_scale = 1.0f;
        float linear_damp = 0.0f, angular_damp = 0.0f;
        bool ccd = false, can_sleep = true, custom_integrator = false;
        int max_contacts = 0;
        Vector3 force, torque;
        bool has_target = false;
        Transform3D target;
        std::vector<PhysicsContact> contacts;
        std::function<void(PhysicsDirectBodyState3D &)> integrate;
        std::function<void(const Transform3D &)> moved;

        bool monitoring = true, monitorable = true;
        // Ids found inside at the last area pass, longest-standing first; enter and exit events
        // are the difference to the next pass.
        std::vector<PhysicsBodyId> inside;
        std::function<void(const PhysicsAreaEvent &)> on_event;
        // The area pass up to which a change that can alter overlaps is still news: the body
        // counts as changed while the space has run fewer passes than this.
        std::uint64_t overlap_news = 1;
        // The last basis split into rotation and scale; moving decks keep theirs.
        bool split_known = false;
        Basis split_basis;
        btMatrix3x3 split_rotation;
        btQuaternion split_quaternion;
        Vector3 split_scale{1, 1, 1};
        // Listed in contact_holders.
        bool holds_contacts = false;
    };

    struct LayerFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy *p0, btBroadphaseProxy *p1) const override {
            auto *a = body_of(static_cast<btCollisionObject *>(p0->m_clientObject));
            auto *b = body_of(static_cast<btCollisionObject *>(p1->m_clientObject));
            if (!a || !b) return false;
            // Areas find their overlaps themselves; pairs that can never move each other are
            // left out of the solver entirely.
            if (a->mode == PhysicsBodyMode::Area || b->mode == PhysicsBodyMode::Area) return false;
            if (a->mode != PhysicsBodyMode::Rigid && b->mode != PhysicsBodyMode::Rigid)
                return false;
            // One side's mask is enough: layer 1 with mask 2 meets layer 2 with mask 0, because
            // the first looks for the second. Areas and queries differ and test only their own
            // mask.
            return (a->layer & b->mask) != 0 || (b->layer & a->mask) != 0;
        }
    };

    static Body *body_of(const btCollisionObject *object) {
        return object ? static_cast<Body *>(object->getUserPointer()) : nullptr;
    }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    LayerFilter filter;
    BulletShapeFactory factory;
    Vector3 gravity{0, -DEFAULT_GRAVITY, 0};
    // Ascending ids; ids are never reused, so a new body goes at the end. `ids` mirrors it for
    // look-ups that touch no body.
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<PhysicsBodyId> ids;
    // The bodies a step visits, by mode, in id order: static bodies cost nothing per step.
    std::vector<Body *> kinematics, rigids, areas;
    // Bodies with contacts from the last step.
    std::vector<Body *> contact_holders;
    std::uint64_t area_passes = 0;
    // Shape changes seen by the last sync; bodies created since have not been built.
    std::uint64_t shape_changes_seen = 0;
    // Without this flag sync_shapes would skip a new body as long as no shape had changed
    // anywhere.
    bool unbuilt_bodies = false;
    PhysicsBodyId next_id = 1;
    bool stepping = false;
    std::uint64_t steps = 0;
    std::vector<std::pair<PhysicsBodyId, PhysicsAreaEvent>> events;

    Impl() {
        // From here on LayerFilter decides which pairs are kept, not the group and mask passed to
        // addRigidBody.
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.setGravity(bt(gravity));
        // Static pieces keep their boxes until they move; only active bodies are refreshed.
        world.setForceUpdateAllAabbs(false);
        // Process-wide Bullet hooks; every space wants the same combination rule.
        gCalculateCombinedFrictionCallback = combine_friction;
        gCalculateCombinedRestitutionCallback = combine_bounce;
    }

    // Bodies are destroyed before the world, as members go in reverse order, and the world's own
    // destructor still walks its objects; so every body is taken out first.
    ~Impl() {
        for (auto &body : bodies) detach(*body);
    }

    // Binary search over the ascending ids; the hit's position is also the body's place in
    // `bodies`, so the two vectors must be changed together. Unknown and freed ids give null, and
    // the public calls rest on that.
    Body *find(PhysicsBodyId id) const {
        auto it = std::lower_bound(ids.begin(), ids.end(), id);
        return it == ids.end() || *it != id ? nullptr : bodies[it - ids.begin()].get();
    }

    std::vector<Body *> *list_of(PhysicsBodyMode mode) {
        switch (mode) {
            case PhysicsBodyMode::Kinematic:
                return &kinematics;
            case PhysicsBodyMode::Rigid:
                return &rigids;
            case PhysicsBodyMode::Area:
                return &areas;
            case PhysicsBodyMode::Static:
                break;
        }
        return nullptr;
    }

    // Inserts by id rather than at the end, because a body that changes mode may be older than
    // those already listed.
    static void list_insert(std::vector<Body *> &list, Body *b) {
        auto at = std::lower_bound(list.begin(), list.end(), b->id,
                                   [](const Body *x, PhysicsBodyId id) { return x->id < id; });
        list.insert(at, b);
    }

    void list_body(Body &b) {
        if (auto *list = list_of(b.mode)) list_insert(*list, &b);
    }

    void unlist_body(Body &b) {
        if (auto *list = list_of(b.mode)) std::erase(*list, &b);
    }

    // With 7 passes done the mark is 8, so the body counts as changed through the next pass; that
    // pass ends by raising the count to 8, and 8 > 8 is false.
    void mark_overlap(Body &b) { b.overlap_news = area_passes + 1; }
    bool overlap_changed(const Body &b) const { return b.overlap_news > area_passes; }

    // split() of `t`, reusing the body's last split while its basis stays the same.
    void split_for(Body &b, const Transform3D &t, btTransform &rotation, Vector3 &scale) {
        // Compares the basis exactly, so a body that only slides skips the orthonormalising and
        // the quaternion; the origin is never cached.
        if (!b.split_known || !(t.basis == b.split_basis)) {
            btTransform fresh;
            split(t, fresh, b.split_scale);
            b.split_known = true;
            b.split_basis = t.basis;
            b.split_rotation = fresh.getBasis();
            b.split_rotation.getRotation(b.split_quaternion);
        }
        rotation = btTransform(b.split_rotation, bt(t.origin));
        scale = b.split_scale;
    }

    // Bullet drops the body's pairs and cached contacts with it. Destroying its shapes or changing
    // its mode has to wait until after this.
    void detach(Body &b) {
        if (!b.in_world) return;
        world.removeRigidBody(b.object.get());
        b.in_world = false;
    }

    bool is_area(const Body &b) const { return b.mode == PhysicsBodyMode::Area; }

    // Writes the stored settings into the Bullet object for its present mode. Besides attach,
    // several setters call it on bodies already in the world, where it has side effects: a rigid
    // body is woken and any other loses its velocity.
    void apply_mode_flags(Body &b) {
        btRigidBody *rb = b.object.get();
        // Starts with the three mode flags cleared and is written back only near the end, because
        // setMassProps itself sets or clears the static flag: a kinematic body, given mass 0,
        // would otherwise be marked static too.
        int flags = rb->getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Keeps Bullet from putting the world's gravity on the body when it is added, which would
        // undo gravity_scale.
        rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        switch (b.mode) {
            case PhysicsBodyMode::Static:
                rb->setMassProps(0, btVector3(0, 0, 0));
                flags |= btCollisionObject::CF_STATIC_OBJECT;
                break;
            case PhysicsBodyMode::Area:
                rb->setMassProps(0, btVector3(0, 0, 0));
                flags |=
                    btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
                break;
            case PhysicsBodyMode::Kinematic:
                rb->setMassProps(0, btVector3(0, 0, 0));
                flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
                break;
            case PhysicsBodyMode::Rigid: {
                btVector3 inertia(0, 0, 0);
                btCollisionShape *shape = rb->getCollisionShape();
                if (b.children.size() == 1) {
                    // One child (the usual ball): its own inertia, not the compound's box guess.
                    b.children[0].built->shape->calculateLocalInertia(b.mass, inertia);
                } else if (shape) {
                    shape->calculateLocalInertia(b.mass, inertia);
                }
                rb->setMassProps(b.mass, inertia);
                break;
            }
        }
        rb->setCollisionFlags(flags);
        rb->updateInertiaTensor();
        rb->setFriction(b.friction);
        rb->setRestitution(b.bounce);
        if (b.mode == PhysicsBodyMode::Rigid) {
            // With a custom integrator neither gravity nor damping is applied, leaving both to the
            // force callback.
            bool free = !b.custom_integrator;
            rb->setGravity(free ? bt(gravity * b.gravity_scale) : btVector3(0, 0, 0));
            rb->setDamping(free ? b.linear_damp : 0, free ? b.angular_damp : 0);
            apply_ccd(b);
            // forceActivationState is needed in both directions, since setActivationState leaves a
            // body marked DISABLE_DEACTIVATION as it is. The other branch clears what a former
            // kinematic or static mode, or can_sleep being off, left behind.
            if (!b.can_sleep) {
                rb->forceActivationState(DISABLE_DEACTIVATION);
            } else if (rb->getActivationState() == DISABLE_DEACTIVATION ||
                       rb->getActivationState() == ISLAND_SLEEPING) {
                rb->forceActivationState(ACTIVE_TAG);
            }
            rb->activate(true);
        } else {
            rb->setLinearVelocity(btVector3(0, 0, 0));
            rb->setAngularVelocity(btVector3(0, 0, 0));
            rb->setCcdMotionThreshold(0);
            // A kinematic body must not fall asleep, as Bullet derives a velocity only for those
            // awake; static bodies and areas are put to sleep and cost no box refresh.
            rb->forceActivationState(b.mode == PhysicsBodyMode::Kinematic ? DISABLE_DEACTIVATION
                                                                          : ISLAND_SLEEPING);
        }
    }

    void apply_ccd(Body &b) {
        btRigidBody *rb = b.object.get();
        if (!b.ccd || !rb->getCollisionShape()) {
            rb->setCcdMotionThreshold(0);
            return;
        }
        btVector3 lo, hi;
        rb->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 half = (hi - lo) * 0.5f;
        // The thinnest direction decides. A shape one unit wide each way has half extents of 0.5,
        // so it is swept once it moves more than 0.25 in a step, with a sphere of radius 0.45.
        btScalar smallest = std::min({half.x(), half.y(), half.z()});
        // Sweep when a step moves the body by more than half its size.
        rb->setCcdMotionThreshold(smallest * 0.5f);
        rb->setCcdSweptSphereRadius(smallest * 0.9f);
    }

    // A body without shapes stays out of the world; rebuild calls this again once it may have
    // some.
    void attach(Body &b) {
        if (b.in_world || b.children.empty()) return;
        btRigidBody *rb = b.object.get();
        // Bullet sorts a body into static or simulated when it is added, so its flags go first.
        apply_mode_flags(b);
        world.addRigidBody(rb, 1, -1);
        b.in_world = true;
        world.updateSingleAabb(rb);
    }

    // Turns the slots into Bullet shapes from scratch. The order is fixed: wake neighbours while
    // the old shape exists, leave the world, free the old shapes, build, give the object its new
    // shape, enter the world, wake the neighbours of the new shape.
    void rebuild(Body &b) {
        // Bodies around the old shape must notice that it is gone.
        if (b.in_world) wake_around(b);
        detach(b);
        b.children.clear();
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.slots.size()));
        for (size_t i = 0; i < b.slots.size(); ++i) {
            ShapeSlot &slot = b.slots[i];
            // Noted before the skip below, so a disabled slot whose shape has changed does not
            // make every later sync rebuild the body.
            if (slot.shape) slot.built_version = slot.shape->version();
            if (slot.disabled || !slot.shape) continue;
            // The body's own scale is applied in its frame on top of the shape's transform.
            Transform3D scaled(Basis::from_scale(b.scale) * slot.local.basis,
                               slot.local.origin * b.scale);
            btTransform local;
            Vector3 shape_scale;
            split(scaled, local, shape_scale);
            auto built = factory.build(slot.shape, shape_scale);
            if (!built) continue;
            b.compound->addChildShape(local, built->shape.get());
            // Pushed in the same order as addChildShape, so Bullet's child index is an index into
            // `children`, which slot_of relies on.
            b.children.push_back({static_cast<int>(i), std::move(built), local});
        }
        // A lone convex shape at the body's origin is used as it is: Bullet's continuous
        // detection only sweeps convex bodies, and the fast ball is one.
        if (b.children.size() == 1 && b.children[0].built->is_convex() &&
            b.children[0].local == btTransform::getIdentity()) {
            b.object->setCollisionShape(b.children[0].built->shape.get());
        } else {
            b.object->setCollisionShape(b.compound.get());
        }
        b.shapes_dirty = false;
        mark_overlap(b);
        attach(b);
        if (b.in_world) wake_around(b);
    }

    // Shape3D::changes() is one counter for all shapes, so an unchanged number answers for the
    // whole space without visiting a body. Otherwise each slot's version is compared, and only
    // dirty or outdated bodies are rebuilt.
    void sync_shapes() {
        std::uint64_t changes = Shape3D::changes();
        if (changes == shape_changes_seen && !unbuilt_bodies) return;
        shape_changes_seen = changes;
        unbuilt_bodies = false;
        for (auto &body : bodies) {
            Body &b = *body;
            bool dirty = b.shapes_dirty;
            for (const ShapeSlot &slot : b.slots) {
                if (slot.shape && slot.shape->version() != slot.built_version) dirty = true;
            }
            if (dirty) rebuild(b);
        }
    }

    // Wakes sleeping rigid bodies near `b`, so none rests on something that moved or vanished.
    // Only rigid bodies are woken, and they are few: their broadphase boxes are tested one by
    // one, as the broadphase's own box query would test them, instead of walking its trees.
    // A body that may never sleep needs no waking.
    void wake_around(Body &b) {
        if (!b.in_world) return;
        bool any_sleeper = false;
        for (const Body *other : rigids) {
            if (other->in_world && other->object->getActivationState() != DISABLE_DEACTIVATION)
                any_sleeper = true;
        }
        // Leaves before the box is computed when no rigid body in the world could be asleep.
        if (!any_sleeper) return;
        btVector3 lo, hi;
        b.object->getCollisionShape()->getAabb(b.object->getWorldTransform(), lo, hi);
        btVector3 pad(0.05f, 0.05f, 0.05f);
        const btDbvtVolume box = btDbvtVolume::FromMM(lo - pad, hi + pad);
        for (Body *other : rigids) {
            if (!other->in_world || other->object->getActivationState() == DISABLE_DEACTIVATION)
                continue;
            auto *proxy = static_cast<btDbvtProxy *>(other->object->getBroadphaseHandle());
            if (proxy && proxy->leaf && Intersect(proxy->leaf->volume, box))
                other->object->activate(true);
        }
    }

    // Puts the body at `t` at once, without deriving a velocity from the move. Neighbours are
    // woken around the old pose and again around the new one: what lay on the body must fall, and
    // what it now touches must react.
    void place(Body &b, const Transform3D &t) {
        btTransform rotation;
        Vector3 scale;
        split_for(b, t, rotation, scale);
        b.transform = t;
        // Shapes are built at their scale, so a change of scale forces a rebuild; the tolerance
        // keeps rounding in a rotated basis from causing one.
        if (!scale.is_equal_approx(b.scale, 1e-5f)) {
            b.scale = scale;
            b.shapes_dirty = true;
        }
        btRigidBody *rb = b.object.get();
        if (b.in_world) wake_around(b);
        rb->setWorldTransform(rotation);
        // Bullet derives a kinematic velocity from the interpolation pose to the world pose, so
        // both are set and a jump counts as standing still.
        rb->setInterpolationWorldTransform(rotation);
        if (b.shapes_dirty) {
            rebuild(b);
        } else if (b.in_world) {
            world.updateSingleAabb(rb);
            wake_around(b);
        }
        if (b.mode == PhysicsBodyMode::Rigid) rb->activate(true);
        mark_overlap(b);
    }

    // Outside rigid mode the caller's transform comes back unchanged. A rigid body's pose is read
    // from Bullet, which holds no scale, so the stored one is multiplied in again; it is absolute,
    // so a mirrored basis returns unmirrored.
    Transform3D transform_of(const Body &b) const {
        if (b.mode != PhysicsBodyMode::Rigid) return b.transform;
        const btTransform &t = b.object->getWorldTransform();
        Basis r = basis_of(t.getBasis());
        return {r * Basis::from_scale(b.scale), vec(t.getOrigin())};
    }

    // True when a query must ignore the body: wrong kind, on none of the mask's layers, or listed
    // in `exclude`. The body's own mask plays no part.
    bool filtered_out(const Body &b, std::uint32_t mask, const std::vector<PhysicsBodyId> &exclude,
                      bool bodies_too, bool areas_too) const {
        if (is_area(b) ? !areas_too : !bodies_too) return true;
        if ((b.layer & mask) == 0) return true;
        return std::find(exclude.begin(), exclude.end(), b.id) != exclude.end();
    }

    // Collision objects whose broadphase box overlaps [lo, hi].
    std::vector<btCollisionObject *> candidates(const btVector3 &lo, const btVector3 &hi) {
        struct Collector : btBroadphaseAabbCallback {
            std::vector<btCollisionObject *> found;
            bool process(const btBroadphaseProxy *proxy) override {
                found.push_back(static_cast<btCollisionObject *>(proxy->m_clientObject));
                return true;
            }
        } collector;
        broadphase.aabbTest(lo, hi, collector);
        // The tree's order depends on its history; the body id order does not.
        std::sort(collector.found.begin(), collector.found.end(),
                  [](btCollisionObject *a, btCollisionObject *b) {
                      return body_of(a)->id < body_of(b)->id;
                  });
        // `found` is a member of a local object, so without std::move it would be copied.
        return std::move(collector.found);
    }

    // One shape of a body placed in the world.
    struct Part {
        const btCollisionShape *shape;
        btTransform world;
        int slot;
        bool convex;
    };
    // Works from the children rather than the object's shape, so the single-shape and compound
    // cases look alike, and each part carries its slot number.
    static std::vector<Part> parts_of(const Body &b) {
        std::vector<Part> parts;
        const btTransform &t = b.object->getWorldTransform();
        for (const Child &child : b.children) {
            parts.push_back(
                {child.built->shape.get(), t * child.local, child.slot, child.built->is_convex()});
        }
        return parts;
    }

    // Whether two sets of parts touch within `margin` (strict: overlap deeper than it), and
    // which shapes do. Shapes are paired one by one: Bullet's closest-point test between two
    // compound shapes misses overlaps.
    struct Touch {
        bool touching = false;
        int shape_a = 0, shape_b = 0;
    };
    // Reports the first touching pair, not the deepest. With margin 0.1 and strict off, a gap of
    // 0.1 counts; with margin 0 and strict on, as areas use it, only real overlap does, so a body
    // exactly at the border is outside.
    Touch touch(const std::vector<Part> &a, const std::vector<Part> &b, btScalar margin,
                bool strict) {
        struct Callback : btCollisionWorld::ContactResultCallback {
            btScalar margin = 0;
            bool strict = false;
            bool touching = false;
            btScalar addSingleResult(btManifoldPoint &cp, const btCollisionObjectWrapper *, int,
                                     int, const btCollisionObjectWrapper *, int, int) override {
                btScalar d = cp.getDistance();
                if (strict ? d < -margin : d <= margin) touching = true;
                return 0;
            }
        };
        for (const Part &pa : a) {
            btVector3 alo, ahi;
            pa.shape->getAabb(pa.world, alo, ahi);
            for (const Part &pb : b) {
                if (!pa.convex && !pb.convex) continue;  // two meshes have no test
                btVector3 blo, bhi;
                pb.shape->getAabb(pb.world, blo, bhi);
                btVector3 pad(margin, margin, margin);
                if (!TestAabbAgainstAabb2(alo - pad, ahi + pad, blo, bhi)) continue;
                // Throwaway objects, never added to the world: they carry one shape at one pose
                // into Bullet's pair test.
                btCollisionObject oa, ob;
                oa.setCollisionShape(const_cast<btCollisionShape *>(pa.shape));
                oa.setWorldTransform(pa.world);
                ob.setCollisionShape(const_cast<btCollisionShape *>(pb.shape));
                ob.setWorldTransform(pb.world);
                Callback cb;
                cb.margin = margin;
                cb.strict = strict;
                cb.m_closestDistanceThreshold = std::max(margin, btScalar(0));
                world.contactPairTest(&oa, &ob, cb);
                if (cb.touching) return {true, pa.slot, pb.slot};
            }
        }
        return {};
    }

    // Maps Bullet's child index to the caller's slot. A lone child may be in use without the
    // compound, and then the index names no child, so it is not looked at; an index out of range
    // gives slot 0.
    int slot_of(const Body &b, int child) const {
        if (b.children.size() == 1) return b.children[0].slot;
        return child >= 0 && child < static_cast<int>(b.children.size()) ? b.children[child].slot
                                                                         : 0;
    }

    // Moves the body to its pending target and gives it the velocity that covers the way in `dt`:
    // 0.1 m in 0.02 s is 5 m/s. Without a target the last velocity is cleared, or contacts would
    // go on seeing a moving body.
    void kinematic_pre_step(Body &b, float dt) {
        btRigidBody *rb = b.object.get();
        if (!b.has_target) {
            rb->setLinearVelocity(btVector3(0, 0, 0));
            rb->setAngularVelocity(btVector3(0, 0, 0));
            return;
        }
        b.has_target = false;
        btTransform from = rb->getWorldTransform();
        btTransform to;
        Vector3 scale;
        // Must run before the rotation is worked out: it refreshes split_quaternion, which is the
        // target's rotation from here on, and place below finds the split already done.
        split_for(b, b.target, to, scale);
        btVector3 linear = (to.getOrigin() - from.getOrigin()) / dt;
        // The target's rotation is the split's; the pose it leaves is most often the last one.
        btQuaternion from_rotation =
            from.getBasis() == b.split_rotation ? b.split_quaternion : from.getRotation();
        btQuaternion dq = b.split_quaternion * from_rotation.inverse();
        // A quaternion and its negative are the same rotation, so a 270 degree turn, with w about
        // -0.71, becomes 90 degrees the other way.
        if (dq.getW() < 0) dq = -dq;  // the short way round
        btScalar angle = dq.getAngle();
        btVector3 angular(0, 0, 0);
        // Near a zero angle the axis is meaningless, so the body counts as not turning.
        if (angle > 1e-7f) angular = dq.getAxis() * (angle / dt);
        place(b, b.target);
        // Bullet derives a kinematic body's velocity from its last pose to the new one; the
        // same velocity is set here so that contacts report it right away.
        rb->setInterpolationWorldTransform(from);
        rb->setLinearVelocity(linear);
        rb->setAngularVelocity(angular);
    }

    // A snapshot: changes made to it reach the body only where integrate writes them back.
    PhysicsDirectBodyState3D state_of(const Body &b, float dt) const {
        const btRigidBody *rb = b.object.get();
        PhysicsDirectBodyState3D state;
        state._step = dt;
        state._transform = transform_of(b);
        state._linear_velocity = vec(rb->getLinearVelocity());
        state._angular_velocity = vec(rb->getAngularVelocity());
        state._gravity = gravity * b.gravity_scale;
        state._inverse_mass = rb->getInvMass();
        state._sleeping = b.mode == PhysicsBodyMode::Rigid && b.in_world && !rb->isActive();
        state._contacts = b.contacts;
        return state;
    }

    // Runs the body's force callback, writes its velocities and forces back, then hands the
    // gathered force to Bullet. A sleeping body gets no callback, but a force from outside still
    // wakes it. The early return is repeated after the callback, because the body may be gone,
    // shapeless or in another mode.
    void integrate(PhysicsBodyId id, float dt) {
        Body *b = find(id);
        if (!b || !b->in_world || b->mode != PhysicsBodyMode::Rigid) return;
        btRigidBody *rb = b->object.get();
        if (b->integrate && rb->isActive()) {
            PhysicsDirectBodyState3D state = state_of(*b, dt);
            auto callback = b->integrate;  // the callback may replace itself
            callback(state);
            b = find(id);  // the callback may also free the body
            if (!b || !b->in_world || b->mode != PhysicsBodyMode::Rigid) return;
            rb = b->object.get();
            rb->setLinearVelocity(bt(state._linear_velocity));
            rb->setAngularVelocity(bt(state._angular_velocity));
            // Added, not assigned, so forces applied through the space during the callback count
            // too.
            b->force += state._force;
            b->torque += state._torque;
            // Has no effect on a body whose sleep is disabled, and the activate below overrides it
            // when a force is pending.
            if (state._sleeping) rb->setActivationState(ISLAND_SLEEPING);
        }
        if (b->force != Vector3() || b->torque != Vector3()) {
            rb->applyCentralForce(bt(b->force));
            rb->applyTorque(bt(b->torque));
            rb->activate(true);
        }
        b->force = Vector3();
        b->torque = Vector3();
    }

    // Clears only the bodies listed as holders, then reads Bullet's manifolds and offers each
    // point twice, once from each body's side with the normal turned round.
    void collect_contacts() {
        for (Body *body : contact_holders) {
            body->contacts.clear();
            body->holds_contacts = false;
        }
        contact_holders.clear();
        int manifolds = dispatcher.getNumManifolds();
        for (int m = 0; m < manifolds; ++m) {
            btPersistentManifold *manifold = dispatcher.getManifoldByIndexInternal(m);
            Body *a = body_of(manifold->getBody0());
            Body *b = body_of(manifold->getBody1());
            if (!a || !b) continue;
            for (int p = 0; p < manifold->getNumContacts(); ++p) {
                const btManifoldPoint &pt = manifold->getContactPoint(p);
                if (pt.getDistance() > CONTACT_REPORT_DISTANCE && pt.getAppliedImpulse() <= 0)
                    continue;
                add_contact(*a, *b, pt.getPositionWorldOnA(), pt.getPositionWorldOnB(),
                            pt.m_normalWorldOnB, pt, pt.m_index0, pt.m_index1);
                add_contact(*b, *a, pt.getPositionWorldOnB(), pt.getPositionWorldOnA(),
                            -pt.m_normalWorldOnB, pt, pt.m_index1, pt.m_index0);
            }
        }
        for (Body *body : contact_holders) {
            auto &list = body->contacts;
            // Sorted and cut only when over the limit: with a limit of 2, depths 0.01, 0.03 and
            // 0.02 leave 0.03 and 0.02. Up to the limit the order stays as collected.
            if (static_cast<int>(list.size()) <= body->max_contacts) continue;
            std::stable_sort(
                list.begin(), list.end(),
                [](const PhysicsContact &x, const PhysicsContact &y) { return x.depth > y.depth; });
            list.resize(body->max_contacts);
        }
    }

    // `normal` points from `other` toward `self`.
    void add_contact(Body &self, Body &other, const btVector3 &on_self, const btVector3 &on_other,
                     const btVector3 &normal, const btManifoldPoint &pt, int self_child,
                     int other_child) {
        // A limit of 0, the initial value, means no contacts are wanted, so none are built.
        if (self.max_contacts <= 0) return;
        PhysicsContact c;
        c.local_position = vec(on_self);
        c.collider_position = vec(on_other);
        c.normal = vec(normal);
        // The push received by `self`; for the other body the normal is reversed, so the two
        // impulses are opposite.
        c.impulse = vec(normal * pt.getAppliedImpulse());
        btRigidBody *orb = other.object.get();
        if (other.mode == PhysicsBodyMode::Rigid || other.mode == PhysicsBodyMode::Kinematic) {
            c.collider_velocity_at_position =
                vec(orb->getVelocityInLocalPoint(on_other - orb->getCenterOfMassPosition()));
        }
        c.collider = other.id;
        c.collider_id = other.owner_id;
        c.collider_object = other.owner;
        c.local_shape = slot_of(self, self_child);
        c.collider_shape = slot_of(other, other_child);
        // Bullet's distance is negative when the bodies overlap, so depth is positive then.
        c.depth = -pt.getDistance();
        self.contacts.push_back(c);
        if (!self.holds_contacts) {
            self.holds_contacts = true;
            contact_holders.push_back(&self);
        }
    }

    bool overlapping_before(const Body &area, PhysicsBodyId other) const {
        return std::find(area.inside.begin(), area.inside.end(), other) != area.inside.end();
    }

    // `other` may be null; then the event carries the id alone. Owner data is read now, because by
    // the time of the flush the body may be freed.
    void queue_event(Body &area, const Body *other, PhysicsBodyId other_id, bool entered) {
        PhysicsAreaEvent e;
        e.other = other_id;
        if (other) {
            e.other_id = other->owner_id;
            e.other_object = other->owner;
            e.other_is_area = is_area(*other);
        }
        e.entered = entered;
        events.emplace_back(area.id, e);
    }

    // Compares what lies inside each monitoring area now with its last list and queues the
    // difference. The area's mask against the other's layer decides here. No callback runs, so the
    // lists being walked do not change underneath.
    void update_areas() {
        for (Body *body : areas) {
            Body &area = *body;
            if (!area.monitoring) continue;
            std::vector<PhysicsBodyId> now;
            if (area.in_world) {
                btVector3 lo, hi;
                btRigidBody *ao = area.object.get();
                ao->getCollisionShape()->getAabb(ao->getWorldTransform(), lo, hi);
                for (btCollisionObject *object : candidates(lo, hi)) {
                    Body *other = body_of(object);
                    if (!other || other == &area || !other->in_world) continue;
                    if ((area.mask & other->layer) == 0) continue;
                    if (is_area(*other) && !other->monitorable) continue;
                    bool moving = other->mode == PhysicsBodyMode::Rigid && object->isActive();
                    bool inside;
                    // When neither side has changed since the last pass and the other is not an
                    // active rigid body, the old answer still holds and the costly shape test is
                    // skipped.
                    if (!overlap_changed(area) && !overlap_changed(*other) && !moving) {
                        inside = overlapping_before(area, other->id);
                    } else {
                        inside = touch(parts_of(area), parts_of(*other), 0, true).touching;
                    }
                    if (inside) now.push_back(other->id);
                }
            }
            // Survivors keep their order and newcomers follow in id order: [5, 2] with 3, 5 and 7
            // inside now becomes [5, 3, 7], with an exit for 2 and enters for 3 and 7. An area
            // outside the world finds nothing, so everything exits.
            std::vector<PhysicsBodyId> kept;
            for (PhysicsBodyId was : area.inside) {
                if (std::find(now.begin(), now.end(), was) != now.end()) {
                    kept.push_back(was);
                } else {
                    queue_event(area, find(was), was, false);
                }
            }
            for (PhysicsBodyId is : now) {
                if (!overlapping_before(area, is)) {
                    kept.push_back(is);
                    queue_event(area, find(is), is, true);
                }
            }
            area.inside = std::move(kept);
        }
        ++area_passes;
    }

    // Called while the body still exists, so the exit event can name its owner, which could no
    // longer be looked up at the next pass.
    void leave_areas(const Body &gone) {
        for (Body *body : areas) {
            Body &area = *body;
            auto it = std::find(area.inside.begin(), area.inside.end(), gone.id);
            if (it == area.inside.end()) continue;
            area.inside.erase(it);
            if (area.monitoring) queue_event(area, &gone, gone.id, false);
        }
    }
};

PhysicsSpace::PhysicsSpace() : _impl(std::make_unique<Impl>()) {}
PhysicsSpace::~PhysicsSpace() = default;

// Each body has its own gravity value in Bullet, so the new one must be written into every body in
// the world, which also wakes the rigid ones; the others get it in attach.
void PhysicsSpace::set_gravity(const Vector3 &gravity) {
    _impl->gravity = gravity;
    _impl->world.setGravity(bt(gravity));
    for (auto &body : _impl->bodies) {
        if (body->in_world) _impl->apply_mode_flags(*body);
    }
}

Vector3 PhysicsSpace::gravity() const {
    return _impl->gravity;
}

// The body starts with an empty compound and outside the world; it enters with its first usable
// shape. Ids only grow, so pushing at the end keeps both vectors sorted for find.
PhysicsBodyId PhysicsSpace::create_body(PhysicsBodyMode mode) {
    auto body = std::make_unique<Impl::Body>();
    body->id = _impl->next_id++;
    body->mode = mode;
    body->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, body->compound.get());
    body->object = std::make_unique<btRigidBody>(info);
    body->object->setUserPointer(body.get());
    _impl->mark_overlap(*body);
    _impl->list_body(*body);
    _impl->unbuilt_bodies = true;
    PhysicsBodyId id = body->id;
    _impl->ids.push_back(id);
    _impl->bodies.push_back(std::move(body));
    return id;
}

// Order matters: neighbours are woken and areas told while the body is still whole, then the lists
// holding raw pointers let go of it, and only then is it destroyed.
void PhysicsSpace::free_body(PhysicsBodyId id) {
    Impl::Body *b = _impl->find(id);
    if (!b) return;
    _impl->wake_around(*b);
    _impl->detach(*b);
    _impl->leave_areas(*b);
    // Kept contacts name their collider's owner; none may outlive the body it points at.
    for (Impl::Body *other : _impl->contact_holders) {
        std::erase_if(other->contacts, [id](const PhysicsContact &c) { return c.collider == id; });
    }
    std::erase(_impl->contact_holders, b);
    _impl->unlist_body(*b);
    auto at = std::lower_bound(_impl->ids.begin(), _impl->ids.end(), id) - _impl->ids.begin();
    _impl->ids.erase(_impl->ids.begin() + at);
    _impl->bodies.erase(_impl->bodies.begin() + at);
}

bool PhysicsSpace::has_body(PhysicsBodyId id) const {
    return _impl->find(id) != nullptr;
}

// Bullet files a body by its flags on entry and the mode lists are chosen by mode, so the body
// leaves both under the old mode and joins under the new one.
void PhysicsSpace::body_set_mode(PhysicsBodyId id, PhysicsBodyMode mode) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->mode == mode) return;
    // While the body is rigid, only Bullet knows the current pose; it is saved here, as other
    // modes answer from `transform`.
    if (b->mode == PhysicsBodyMode::Rigid) b->transform = _impl->transform_of(*b);
    bool was_area = b->mode == PhysicsBodyMode::Area;
    _impl->detach(*b);
    _impl->unlist_body(*b);
    b->mode = mode;
    _impl->list_body(*b);
    b->has_target = false;
    // A frozen body had no velocity of its own; what a kinematic move left behind must not
    // launch it when it is simulated again.
    b->object->setLinearVelocity(btVector3(0, 0, 0));
    b->object->setAngularVelocity(btVector3(0, 0, 0));
    // A body that stops being an area ends its overlaps now, as update_areas will no longer visit
    // it.
    if (was_area) {
        for (PhysicsBodyId other : b->inside) {
            if (b->monitoring) _impl->queue_event(*b, _impl->find(other), other, false);
        }
        b->inside.clear();
    }
    _impl->mark_overlap(*b);
    _impl->attach(*b);
}

PhysicsBodyMode PhysicsSpace::body_get_mode(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? b->mode : PhysicsBodyMode::Static;
}

void PhysicsSpace::body_set_owner(PhysicsBodyId id, std::uint64_t owner_id, void *owner) {
    if (Impl::Body *b = _impl->find(id)) {
        b->owner_id = owner_id;
        b->owner = owner;
    }
}

std::uint64_t PhysicsSpace::body_get_owner_id(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? b->owner_id : 0;
}

void *PhysicsSpace::body_get_owner(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? b->owner : nullptr;
}

void PhysicsSpace::body_set_collision_layer(PhysicsBodyId id, std::uint32_t layer) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->layer == layer) return;
    b->layer = layer;
    // Re-entering the broadphase makes it filter the body's pairs again.
    _impl->detach(*b);
    _impl->attach(*b);
    _impl->mark_overlap(*b);
}

std::uint32_t PhysicsSpace::body_get_collision_layer(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? b->layer : 0;
}

void PhysicsSpace::body_set_collision_mask(PhysicsBodyId id, std::uint32_t mask) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->mask == mask) return;
    b->mask = mask;
    _impl->detach(*b);
    _impl->attach(*b);
    _impl->mark_overlap(*b);
}

std::uint32_t PhysicsSpace::body_get_collision_mask(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? b->mask : 0;
}

// Returns the slot index for later calls, or -1 for an unknown id. The index is given even if the
// shape is null or disabled; such a slot just has no child.
int PhysicsSpace::body_add_shape(PhysicsBodyId id, std::shared_ptr<const Shape3D> shape,
                                 const Transform3D &local, bool disabled) {
    Impl::Body *b = _impl->find(id);
    if (!b) return -1;
    b->slots.push_back({std::move(shape), local, disabled, 0});
    b->shapes_dirty = true;
    _impl->rebuild(*b);
    return static_cast<int>(b->slots.size()) - 1;
}

void PhysicsSpace::body_set_shape(PhysicsBodyId id, int index,
                                  std::shared_ptr<const Shape3D> shape) {
    Impl::Body *b = _impl->find(id);
    if (!b || index < 0 || index >= static_cast<int>(b->slots.size())) return;
    b->slots[index].shape = std::move(shape);
    _impl->rebuild(*b);
}

void PhysicsSpace::body_set_shape_transform(PhysicsBodyId id, int index, const Transform3D &local) {
    Impl::Body *b = _impl->find(id);
    if (!b || index < 0 || index >= static_cast<int>(b->slots.size())) return;
    // A placement equal to the stored one costs no rebuild, so a caller may report it again
    // freely.
    if (b->slots[index].local == local) return;
    b->slots[index].local = local;
    _impl->rebuild(*b);
}

void PhysicsSpace::body_set_shape_disabled(PhysicsBodyId id, int index, bool disabled) {
    Impl::Body *b = _impl->find(id);
    if (!b || index < 0 || index >= static_cast<int>(b->slots.size())) return;
    if (b->slots[index].disabled == disabled) return;
    b->slots[index].disabled = disabled;
    _impl->rebuild(*b);
}

// Later slots move down by one, so indices the caller holds above `index` must be lowered.
void PhysicsSpace::body_remove_shape(PhysicsBodyId id, int index) {
    Impl::Body *b = _impl->find(id);
    if (!b || index < 0 || index >= static_cast<int>(b->slots.size())) return;
    b->slots.erase(b->slots.begin() + index);
    _impl->rebuild(*b);
}

void PhysicsSpace::body_clear_shapes(PhysicsBodyId id) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->slots.empty()) return;
    b->slots.clear();
    _impl->rebuild(*b);
}

int PhysicsSpace::body_get_shape_count(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? static_cast<int>(b->slots.size()) : 0;
}

// Teleports: a pending kinematic target is dropped and no velocity arises from the jump. A rigid
// body keeps its velocity and is woken by place.
void PhysicsSpace::body_set_transform(PhysicsBodyId id, const Transform3D &transform) {
    Impl::Body *b = _impl->find(id);
    if (!b) return;
    b->has_target = false;
    _impl->place(*b, transform);
    if (b->mode == PhysicsBodyMode::Kinematic) {
        b->object->setLinearVelocity(btVector3(0, 0, 0));
        b->object->setAngularVelocity(btVector3(0, 0, 0));
    }
}

// Only notes the target; the next step moves the body there and derives its velocity. A second
// call before that replaces the target. Modes other than kinematic have no such step and are
// placed at once.
void PhysicsSpace::body_move_kinematic(PhysicsBodyId id, const Transform3D &target) {
    Impl::Body *b = _impl->find(id);
    if (!b) return;
    if (b->mode != PhysicsBodyMode::Kinematic) {
        body_set_transform(id, target);
        return;
    }
    b->has_target = true;
    b->target = target;
}

Transform3D PhysicsSpace::body_get_transform(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    if (!b) return {};
    // A pending target is reported as if reached, so reading back after a move gives what was set.
    return b->has_target ? b->target : _impl->transform_of(*b);
}

AABB PhysicsSpace::body_get_aabb(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    if (!b || b->children.empty()) return {};
    btVector3 lo, hi;
    b->object->getCollisionShape()->getAabb(b->object->getWorldTransform(), lo, hi);
    return {vec(lo), vec(hi - lo)};
}

void PhysicsSpace::body_set_linear_velocity(PhysicsBodyId id, const Vector3 &velocity) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->mode != PhysicsBodyMode::Rigid) return;
    b->object->setLinearVelocity(bt(velocity));
    // Bullet does not integrate a sleeping body, so a velocity must wake it; setting zero lets it
    // sleep on.
    if (velocity != Vector3()) b->object->activate(true);
}

Vector3 PhysicsSpace::body_get_linear_velocity(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? vec(b->object->getLinearVelocity()) : Vector3();
}

void PhysicsSpace::body_set_angular_velocity(PhysicsBodyId id, const Vector3 &velocity) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->mode != PhysicsBodyMode::Rigid) return;
    b->object->setAngularVelocity(bt(velocity));
    if (velocity != Vector3()) b->object->activate(true);
}

Vector3 PhysicsSpace::body_get_angular_velocity(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? vec(b->object->getAngularVelocity()) : Vector3();
}

void PhysicsSpace::body_set_mass(PhysicsBodyId id, float mass) {
    Impl::Body *b = _impl->find(id);
    if (!b) return;
    // A mass that is not finite becomes 1, and zero or a negative one becomes MIN_MASS, because
    // Bullet reads mass 0 as immovable.
    b->mass = std::max(MIN_MASS, std::isfinite(mass) ? mass : 1.0f);
    if (b->in_world) _impl->apply_mode_flags(*b);
}

float PhysicsSpace::body_get_mass(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? b->mass : 0.0f;
}

void PhysicsSpace::body_set_friction(PhysicsBodyId id, float friction) {
    if (Impl::Body *b = _impl->find(id)) {
        b->friction = friction;
        b->object->setFriction(friction);
    }
}

float PhysicsSpace::body_get_friction(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? b->friction : 0.0f;
}

void PhysicsSpace::body_set_bounce(PhysicsBodyId id, float bounce) {
    if (Impl::Body *b = _impl->find(id)) {
        b->bounce = bounce;
        b->object->setRestitution(bounce);
    }
}

float PhysicsSpace::body_get_bounce(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? b->bounce : 0.0f;
}

void PhysicsSpace::body_set_gravity_scale(PhysicsBodyId id, float scale) {
    Impl::Body *b = _impl->find(id);
    if (!b) return;
    b->gravity_scale = scale;
    if (b->in_world) _impl->apply_mode_flags(*b);
}

void PhysicsSpace::body_set_damping(PhysicsBodyId id, float linear, float angular) {
    Impl::Body *b = _impl->find(id);
    if (!b) return;
    // Bullet reads damping as the share of velocity lost in a second, 0.1 leaving about 0.9 of it,
    // so both values are held between 0 and 1.
    b->linear_damp = std::clamp(linear, 0.0f, 1.0f);
    b->angular_damp = std::clamp(angular, 0.0f, 1.0f);
    if (b->in_world) _impl->apply_mode_flags(*b);
}

void PhysicsSpace::body_set_continuous_cd(PhysicsBodyId id, bool enabled) {
    Impl::Body *b = _impl->find(id);
    if (!b) return;
    b->ccd = enabled;
    // Outside rigid mode the wish is only stored; apply_mode_flags applies it when the body turns
    // rigid.
    if (b->mode == PhysicsBodyMode::Rigid) _impl->apply_ccd(*b);
}

void PhysicsSpace::body_set_can_sleep(PhysicsBodyId id, bool can_sleep) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->can_sleep == can_sleep) return;
    b->can_sleep = can_sleep;
    if (b->in_world) _impl->apply_mode_flags(*b);
}

void PhysicsSpace::body_set_sleeping(PhysicsBodyId id, bool sleeping) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->mode != PhysicsBodyMode::Rigid) return;
    if (sleeping) {
        // A body that may not sleep ignores the request and keeps its velocities.
        if (b->can_sleep) {
            b->object->setActivationState(ISLAND_SLEEPING);
            b->object->setLinearVelocity(btVector3(0, 0, 0));
            b->object->setAngularVelocity(btVector3(0, 0, 0));
        }
    } else {
        b->object->activate(true);
    }
}

bool PhysicsSpace::body_is_sleeping(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b && b->mode == PhysicsBodyMode::Rigid && b->in_world && !b->object->isActive();
}

void PhysicsSpace::body_set_custom_integrator(PhysicsBodyId id, bool enabled) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->custom_integrator == enabled) return;
    b->custom_integrator = enabled;
    if (b->in_world) _impl->apply_mode_flags(*b);
}

bool PhysicsSpace::body_get_custom_integrator(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b && b->custom_integrator;
}

// Impulses act on the velocity at once, unlike forces, which wait for the next step, and they wake
// the body because a sleeping one would not move.
void PhysicsSpace::body_apply_central_impulse(PhysicsBodyId id, const Vector3 &impulse) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->mode != PhysicsBodyMode::Rigid) return;
    b->object->applyCentralImpulse(bt(impulse));
    b->object->activate(true);
}

void PhysicsSpace::body_apply_impulse(PhysicsBodyId id, const Vector3 &impulse,
                                      const Vector3 &offset) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->mode != PhysicsBodyMode::Rigid) return;
    // `offset` runs from the centre of mass along world axes; it is not a global point.
    b->object->applyImpulse(bt(impulse), bt(offset));
    b->object->activate(true);
}

void PhysicsSpace::body_apply_torque_impulse(PhysicsBodyId id, const Vector3 &impulse) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->mode != PhysicsBodyMode::Rigid) return;
    b->object->applyTorqueImpulse(bt(impulse));
    b->object->activate(true);
}

// Stored, not given to Bullet here: for a rigid body integrate adds the force callback's share and
// applies the sum in the next step.
void PhysicsSpace::body_apply_central_force(PhysicsBodyId id, const Vector3 &force) {
    if (Impl::Body *b = _impl->find(id)) b->force += force;
}

void PhysicsSpace::body_apply_force(PhysicsBodyId id, const Vector3 &force, const Vector3 &offset) {
    if (Impl::Body *b = _impl->find(id)) {
        b->force += force;
        // A force (0, 10, 0) at offset (1, 0, 0) gives the torque (0, 0, 10).
        b->torque += offset.cross(force);
    }
}

void PhysicsSpace::body_apply_torque(PhysicsBodyId id, const Vector3 &torque) {
    if (Impl::Body *b = _impl->find(id)) b->torque += torque;
}

// Takes effect when contacts are next collected; negative counts become 0, which turns recording
// off.
void PhysicsSpace::body_set_max_contacts_reported(PhysicsBodyId id, int count) {
    if (Impl::Body *b = _impl->find(id)) b->max_contacts = std::max(0, count);
}

int PhysicsSpace::body_get_max_contacts_reported(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? b->max_contacts : 0;
}

std::vector<PhysicsContact> PhysicsSpace::body_get_contacts(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? b->contacts : std::vector<PhysicsContact>();
}

PhysicsDirectBodyState3D PhysicsSpace::body_get_direct_state(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? _impl->state_of(*b, STEP) : PhysicsDirectBodyState3D();
}

void PhysicsSpace::body_set_force_integration_callback(
    PhysicsBodyId id, std::function<void(PhysicsDirectBodyState3D &)> cb) {
    if (Impl::Body *b = _impl->find(id)) b->integrate = std::move(cb);
}

void PhysicsSpace::body_set_moved_callback(PhysicsBodyId id,
                                           std::function<void(const Transform3D &)> cb) {
    if (Impl::Body *b = _impl->find(id)) b->moved = std::move(cb);
}

void PhysicsSpace::area_set_monitoring(PhysicsBodyId id, bool monitoring) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->monitoring == monitoring) return;
    b->monitoring = monitoring;
    // Stopping ends all overlaps at once with exit events, as update_areas skips the area from now
    // on; switching on again reports whatever is inside as newly entered.
    if (!monitoring) {
        for (PhysicsBodyId other : b->inside)
            _impl->queue_event(*b, _impl->find(other), other, false);
        b->inside.clear();
    }
    _impl->mark_overlap(*b);
}

bool PhysicsSpace::area_is_monitoring(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b && b->monitoring;
}

void PhysicsSpace::area_set_monitorable(PhysicsBodyId id, bool monitorable) {
    Impl::Body *b = _impl->find(id);
    if (!b || b->monitorable == monitorable) return;
    b->monitorable = monitorable;
    _impl->mark_overlap(*b);
}

bool PhysicsSpace::area_is_monitorable(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b && b->monitorable;
}

void PhysicsSpace::area_set_event_callback(PhysicsBodyId id,
                                           std::function<void(const PhysicsAreaEvent &)> cb) {
    if (Impl::Body *b = _impl->find(id)) b->on_event = std::move(cb);
}

std::vector<PhysicsBodyId> PhysicsSpace::area_get_overlapping(PhysicsBodyId id) const {
    Impl::Body *b = _impl->find(id);
    return b ? b->inside : std::vector<PhysicsBodyId>();
}

bool PhysicsSpace::area_overlaps(PhysicsBodyId id, PhysicsBodyId other) const {
    Impl::Body *b = _impl->find(id);
    return b && _impl->overlapping_before(*b, other);
}

void PhysicsSpace::step(float delta) {
    Impl &s = *_impl;
    // Refuses a call from inside a step, and the negated test also turns away a NaN delta.
    if (s.stepping || !(delta > 0.0f)) return;
    s.stepping = true;
    ++s.steps;
    s.sync_shapes();
    // Kinematic bodies go first, so force callbacks and the solver meet them at their new pose
    // with their new velocity.
    for (Impl::Body *body : s.kinematics) {
        if (body->in_world) s.kinematic_pre_step(*body, delta);
    }
    // Force integration may add or free bodies, so it walks ids, not the list itself.
    std::vector<PhysicsBodyId> ids;
    ids.reserve(s.rigids.size());
    for (Impl::Body *body : s.rigids) ids.push_back(body->id);
    for (PhysicsBodyId id : ids) s.integrate(id, delta);
    s.sync_shapes();  // force integration may have changed shapes
    // With 0 substeps Bullet runs exactly one step of `delta`, with no splitting and no leftover
    // time.
    s.world.stepSimulation(delta, 0, delta);
    s.collect_contacts();
    std::vector<PhysicsBodyId> moved;
    // Sleeping bodies report nothing; active ones count as changed for the areas, so this must
    // come before update_areas.
    for (Impl::Body *body : s.rigids) {
        if (body->in_world && body->object->isActive()) {
            s.mark_overlap(*body);
            if (body->moved) moved.push_back(body->id);
        }
    }
    s.update_areas();
    // Cleared before the moved callbacks, which may therefore start work that is refused during a
    // step; each id is looked up again because an earlier callback may have freed the body.
    s.stepping = false;
    for (PhysicsBodyId id : moved) {
        Impl::Body *b = s.find(id);
        if (!b || !b->moved) continue;
        auto callback = b->moved;
        callback(s.transform_of(*b));
    }
}

// Swapping the queue out first means events raised by a callback wait for the next flush instead
// of growing the list being walked. Events of an area freed meanwhile are dropped.
void PhysicsSpace::flush_events() {
    std::vector<std::pair<PhysicsBodyId, PhysicsAreaEvent>> pending;
    pending.swap(_impl->events);
    for (const auto &[area, event] : pending) {
        Impl::Body *b = _impl->find(area);
        if (!b || !b->on_event) continue;
        auto callback = b->on_event;
        callback(event);
    }
}

bool PhysicsSpace::is_stepping() const {
    return _impl->stepping;
}

std::uint64_t PhysicsSpace::step_count() const {
    return _impl->steps;
}

// Runs in two parts: a point test for shapes that hold the start, then Bullet's ray test for the
// rest. As in the other queries, sync_shapes comes first, so shapes edited since the last step
// already count.
PhysicsRayResult PhysicsSpace::intersect_ray(const PhysicsRayQuery &q) const {
    Impl &s = *_impl;
    s.sync_shapes();
    PhysicsRayResult result;
    btVector3 from = bt(q.from), to = bt(q.to);
    // Bodies whose convex shapes hold the start: a hit there, or passed through.
    std::unordered_set<PhysicsBodyId> holding;
    for (btCollisionObject *object : s.candidates(from, from)) {
        Impl::Body *b = Impl::body_of(object);
        if (!b || s.filtered_out(*b, q.collision_mask, q.exclude, q.collide_with_bodies,
                                 q.collide_with_areas)) {
            continue;
        }
        for (size_t i = 0; i < b->children.size(); ++i) {
            const Impl::Child &child = b->children[i];
            btTransform world = object->getWorldTransform() * child.local;
            // Only convex shapes are treated as having an inside. The start is moved into the
            // shape's own frame for the test.
            if (child.built->is_convex() && child.built->contains(world.invXform(from))) {
                // The hit lies at the start itself and the normal is left at its initial value, as
                // no surface was crossed; with several such bodies the lowest id wins.
                if (q.hit_from_inside) {
                    result.hit = true;
                    result.position = q.from;
                    result.collider = b->id;
                    result.collider_id = b->owner_id;
                    result.collider_object = b->owner;
                    result.shape = child.slot;
                    return result;
                }
                // One holding shape is enough to let the ray pass through the whole body, its
                // other shapes included.
                holding.insert(b->id);
                break;
            }
        }
    }
    if (from == to) return result;

    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        Callback(const btVector3 &a, const btVector3 &b) : ClosestRayResultCallback(a, b) {}
        const Impl *space = nullptr;
        const PhysicsRayQuery *query = nullptr;
        const std::unordered_set<PhysicsBodyId> *skip = nullptr;
        int child = 0;
        bool needsCollision(btBroadphaseProxy *proxy) const override {
            Impl::Body *b = Impl::body_of(static_cast<btCollisionObject *>(proxy->m_clientObject));
            if (!b || skip->count(b->id)) return false;
            return !space->filtered_out(*b, query->collision_mask, query->exclude,
                                        query->collide_with_bodies, query->collide_with_areas);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult &r,
                                 bool normal_in_world) override {
            int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
            btScalar f = ClosestRayResultCallback::addSingleResult(r, normal_in_world);
            // Bullet reports a hit only if it is nearer than the last, so the value left at the
            // end belongs to the closest one.
            child = part;
            return f;
        }
    } cb(from, to);
    cb.space = &s;
    cb.query = &q;
    cb.skip = &holding;
    s.world.rayTest(from, to, cb);
    if (!cb.hasHit()) return result;
    Impl::Body *b = Impl::body_of(cb.m_collisionObject);
    if (!b) return result;
    result.hit = true;
    result.position = vec(cb.m_hitPointWorld);
    result.normal = vec(cb.m_hitNormalWorld.normalized());
    result.collider = b->id;
    result.collider_id = b->owner_id;
    result.collider_object = b->owner;
    // A single-shape body needs no guess; several convex children report their index.
    result.shape = b->children.size() == 1 ? b->children[0].slot : s.slot_of(*b, cb.child);
    return result;
}

// Lists each body once, with its first touching shape, in id order; when max_results cuts the list
// the lowest ids remain.
std::vector<PhysicsShapeResult> PhysicsSpace::intersect_shape(const PhysicsShapeQuery &q) const {
    Impl &s = *_impl;
    s.sync_shapes();
    std::vector<PhysicsShapeResult> results;
    btTransform pose;
    Vector3 scale;
    split(q.transform, pose, scale);
    auto built = s.factory.build(q.shape, scale);
    if (!built || q.max_results <= 0) return results;
    // The query shape poses as a body with one part, so touch serves both areas and queries.
    std::vector<Impl::Part> probe{{built->shape.get(), pose, 0, built->is_convex()}};
    btVector3 lo, hi;
    built->shape->getAabb(pose, lo, hi);
    // The broadphase box grows by the margin too, or bodies within the margin but outside the box
    // would never be tested.
    btVector3 pad(q.margin, q.margin, q.margin);
    for (btCollisionObject *object : s.candidates(lo - pad, hi + pad)) {
        Impl::Body *b = Impl::body_of(object);
        if (!b || s.filtered_out(*b, q.collision_mask, q.exclude, q.collide_with_bodies,
                                 q.collide_with_areas)) {
            continue;
        }
        Impl::Touch t = s.touch(probe, Impl::parts_of(*b), q.margin, false);
        if (!t.touching) continue;
        results.push_back({b->id, b->owner_id, b->owner, t.shape_b, b->mode});
        if (static_cast<int>(results.size()) >= q.max_results) break;
    }
    return results;
}

// Finds how far the shape can travel along q.motion, in fractions of it. A sweep gives the first
// touch; overlap tests then look for the last free spot, halving between a free and a touching
// fraction if the back-off is not enough. Only convex shapes can be swept; others return the
// default result.
PhysicsMotionResult PhysicsSpace::cast_motion(const PhysicsShapeQuery &q) const {
    Impl &s = *_impl;
    s.sync_shapes();
    PhysicsMotionResult result;
    btTransform pose;
    Vector3 scale;
    split(q.transform, pose, scale);
    auto built = s.factory.build(q.shape, scale);
    if (!built || !built->is_convex()) return result;
    auto touching_at = [&](float fraction) {
        // Copies the query with its margin and filters, so the tests choose among the same bodies
        // as the sweep; one result is enough for a yes.
        PhysicsShapeQuery probe = q;
        probe.transform.origin = q.transform.origin + q.motion * fraction;
        probe.max_results = 1;
        return !intersect_shape(probe).empty();
    };
    // Touching at the start leaves no free distance. Passing this test also means that fraction 0
    // is free, which the halving below needs as its lower end.
    if (touching_at(0.0f)) return {0.0f, 0.0f};
    float length = q.motion.length();
    if (length <= 0.0f) return result;

    struct Callback : btCollisionWorld::ClosestConvexResultCallback {
        Callback(const btVector3 &a, const btVector3 &b) : ClosestConvexResultCallback(a, b) {}
        const Impl *space = nullptr;
        const PhysicsShapeQuery *query = nullptr;
        bool needsCollision(btBroadphaseProxy *proxy) const override {
            Impl::Body *b = Impl::body_of(static_cast<btCollisionObject *>(proxy->m_clientObject));
            return b && !space->filtered_out(*b, query->collision_mask, query->exclude,
                                             query->collide_with_bodies, query->collide_with_areas);
        }
    };
    btTransform end = pose;
    end.setOrigin(pose.getOrigin() + bt(q.motion));
    Callback cb(pose.getOrigin(), end.getOrigin());
    cb.space = &s;
    cb.query = &q;
    s.world.convexSweepTest(static_cast<btConvexShape *>(built->shape.get()), pose, end, cb);
    if (!cb.hasHit()) {
        // The sweep skips shapes it grazes at the very end; the end pose settles it.
        if (touching_at(1.0f))
            result = {0.0f, 1.0f};
        else
            return result;
    } else {
        result.unsafe_fraction =
            std::clamp(static_cast<float>(cb.m_closestHitFraction), 0.0f, 1.0f);
    }
    // The last free fraction: step back a little from the touch, then narrow down by overlap
    // tests, so a caller moving by `safe` never ends inside anything.
    float hi = result.unsafe_fraction;
    // The back-off is a distance, so it is divided by the motion's length: a touch at 0.5 of a 2 m
    // motion gives 0.4995.
    float lo = std::max(0.0f, hi - CAST_BACK_OFF / length);
    if (touching_at(lo)) {
        hi = lo;
        // `lo` stays free and `hi` stays touching through the loop, so whichever way it ends `lo`
        // is a fraction that was tested and found free.
        lo = 0.0f;
        for (int i = 0; i < CAST_REFINE_STEPS; ++i) {
            float mid = (lo + hi) * 0.5f;
            if (touching_at(mid))
                hi = mid;
            else
                lo = mid;
        }
        result.unsafe_fraction = hi;
    }
    result.safe_fraction = lo;
    return result;
}

}  // namespace engine
