/*
 * Turns node trees into packed scenes, into bytes and back, and checks what is kept, what is left
 * out and how bad input is refused. The usual path is pack, then save or encode, then load or
 * decode, then instantiate; where whole trees are compared, dump_tree turns both into text. The
 * tests share one ResourceLoader, whose cache is emptied before each of them. Two tests go below
 * these calls and build file contents themselves: a 16-byte header of mark, version and body size,
 * followed by a zstd frame.
 */
#include "engine/resource/packed_scene.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <zstd.h>

#include <gtest/gtest.h>

#include "engine/animation/animation_player.h"
#include "engine/io/file_system.h"
#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/sphere_mesh.h"
#include "engine/resource/resource_loader.h"
#include "scene_fixture.h"
#include "support/test_tree.h"

namespace {

using namespace engine;
using velmora::test::build_course;
using velmora::test::dump_tree;
using velmora::test::TestMeshHolder;
using velmora::test::TestModule;
using velmora::test::TreeTest;

// Each test starts with the test classes registered and an empty loader cache, so a scene that an
// earlier test loaded under the same path is not handed out again.
class PackedSceneTest : public TreeTest {
protected:
    void SetUp() override {
        velmora::test::register_test_classes();
        ResourceLoader::instance().clear_cache();
    }

    // A small scene saved as a file, to be instanced inside courses.
    std::string save_finish_scene() {
        auto *goal = new Node3D();
        goal->set_name("Goal");
        auto *flag = goal->create_child<TestModule>("Flag");
        flag->set_owner(goal);
        flag->link_id = "finish";
        auto *trigger = flag->create_child<velmora::test::TestShapeHolder>("Trigger");
        trigger->set_owner(goal);
        PackedScene scene;
        // EXPECT is used because ASSERT returns without a value and so does not compile in a
        // function that returns a string.
        EXPECT_EQ(scene.pack(goal), OK);
        // The packed scene keeps its own data, so the tree can be deleted before the scene is
        // saved.
        delete goal;
        const std::string path = "userdata://finish.scn";
        EXPECT_EQ(scene.save(path), OK);
        return path;
    }

    // Packs the tree, writes it to path, loads it with the cache ignored and gives a new tree that
    // the caller owns, or null when the load failed. When loaded_out is given, it receives a copy
    // of the loaded scene, so a test can look at the stored nodes as well as at the tree.
    static std::unique_ptr<Node> round_trip(const Node *root, const std::string &path,
                                            PackedScene *loaded_out = nullptr) {
        PackedScene scene;
        EXPECT_EQ(scene.pack(root), OK);
        EXPECT_EQ(scene.save(path), OK);
        Error error = FAILED;
        auto loaded = ResourceLoader::instance().load_scene(path, CacheMode::IGNORE, &error);
        EXPECT_EQ(error, OK);
        if (!loaded) return nullptr;
        if (loaded_out) *loaded_out = *loaded;
        return std::unique_ptr<Node>(loaded->instantiate());
    }
};

TEST_F(PackedSceneTest, ACourseSurvivesPackSaveLoadAndInstance) {
    std::string finish = save_finish_scene();
    std::unique_ptr<Node> course(build_course(finish));
    // This helper node is not packed, so it is removed from the source first; otherwise the two
    // dumps could not be equal.
    course->get_node("RuntimeHelper")->free();
    const std::string before = dump_tree(course.get());
    // Makes sure that the course really holds a linked sub-scene; without one, the equal dumps
    // below would say nothing about references.
    ASSERT_NE(before.find("Finish : Node3D owner=root file=userdata://finish.scn"),
              std::string::npos)
        << before;

    PackedScene loaded;
    std::unique_ptr<Node> copy = round_trip(course.get(), "userdata://course.scn", &loaded);
    ASSERT_TRUE(copy);
    EXPECT_EQ(dump_tree(copy.get()), before);
    EXPECT_EQ(copy->scene_file_path(), "userdata://course.scn");
    // The unique name and the full path must lead to the same node. Two null results would also be
    // equal, so the next check makes sure there is a node.
    EXPECT_EQ(copy->get_node("%Swing2"), copy->get_node("Modules/Swing2"));
    ASSERT_NE(copy->get_node("Modules/Swing2"), nullptr);

    // The sub-scene is a reference: its inner nodes come from its own file.
    int references = 0;
    for (const auto &node : loaded.nodes()) {
        if (!node.instance_path.empty()) ++references;
        // Flag lives inside the finish scene. Finding it here would mean that the sub-scene's
        // contents had been written into the course too.
        EXPECT_NE(node.name, "Flag");
    }
    EXPECT_EQ(references, 1);

    // One mesh shared by three decks stays one mesh.
    auto *a = copy->get_node<TestMeshHolder>("Modules/Swing/Deck");
    auto *b = copy->get_node<TestMeshHolder>("Modules/Swing3/Deck");
    ASSERT_TRUE(a && b && a->mesh);
    // Two separate but equal meshes would fail this: the pointers themselves are compared.
    EXPECT_EQ(a->mesh, b->mesh);
}

TEST_F(PackedSceneTest, ASubSceneWithItsLinkClearedIsStoredInline) {
    std::string finish = save_finish_scene();
    std::unique_ptr<Node> course(build_course(finish));
    Node *sub = course->get_node("Modules/Finish");
    ASSERT_TRUE(sub);
    // The scene path is what marks a node as a link to a file. With it empty, packing goes into
    // the sub-scene and stores its nodes one by one.
    sub->set_scene_file_path("");
    PackedScene packed;
    ASSERT_EQ(packed.pack(course.get()), OK);
    bool flag_inline = false;
    for (const auto &node : packed.nodes()) {
        EXPECT_TRUE(node.instance_path.empty());
        flag_inline = flag_inline || node.name == "Flag";
    }
    EXPECT_TRUE(flag_inline);

    // The file is no longer needed to instance the course.
    ASSERT_EQ(remove_file(finish), OK);
    ResourceLoader::instance().clear_cache();
    course->get_node("RuntimeHelper")->free();
    std::unique_ptr<Node> copy = round_trip(course.get(), "userdata://inline.scn");
    ASSERT_TRUE(copy);
    // Made part of the course, the former sub-scene's nodes now belong to the course root.
    std::string expected = dump_tree(course.get());
    // 12 is the length of "owner=Finish". The replacement does not contain that text, so each pass
    // removes one match and the loop ends.
    for (std::size_t at; (at = expected.find("owner=Finish")) != std::string::npos;)
        expected.replace(at, 12, "owner=root");
    EXPECT_EQ(dump_tree(copy.get()), expected);
    ASSERT_NE(copy->get_node("Modules/Finish/Flag/Trigger"), nullptr);
    EXPECT_TRUE(copy->get_node("Modules/Finish")->scene_file_path().empty());
}

TEST_F(PackedSceneTest, OnlyOwnedNodesAreStored) {
    std::unique_ptr<Node> course(build_course());
    PackedScene packed;
    ASSERT_EQ(packed.pack(course.get()), OK);
    for (const auto &node : packed.nodes()) EXPECT_NE(node.name, "RuntimeHelper");
    std::unique_ptr<Node> copy(packed.instantiate());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->get_node("RuntimeHelper"), nullptr);
    // Every instanced node belongs to the new root.
    EXPECT_EQ(copy->get_node("Ground/Collider")->owner(), copy.get());
}

TEST_F(PackedSceneTest, DamagedOrCutFilesFailCleanly) {
    std::unique_ptr<Node> course(build_course());
    PackedScene packed;
    ASSERT_EQ(packed.pack(course.get()), OK);
    const std::string bytes = packed.encode();
    ASSERT_GT(bytes.size(), 64u);

    // Tries each of the first 32 bytes, which takes in the 16-byte header and the start of the
    // frame, and then every seventh to keep the test short. The xor with a value other than zero
    // always changes the byte.
    for (std::size_t i = 0; i < bytes.size(); i += (i < 32 ? 1 : 7)) {
        std::string flipped = bytes;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
        PackedScene scene;
        Error error = scene.decode(flipped);
        // Which of the two codes comes back may depend on where the damage lies, so both are
        // accepted, but no other.
        EXPECT_TRUE(error == ERR_FILE_CORRUPT || error == ERR_FILE_UNRECOGNIZED)
            << "byte " << i << ": " << error_name(error);
        EXPECT_FALSE(scene.can_instantiate());
    }
    // Starts with an empty input and stays below the full length, so every input here is cut
    // short.
    for (std::size_t length = 0; length < bytes.size(); length += (length < 32 ? 1 : 5)) {
        PackedScene scene;
        Error error = scene.decode(std::string_view(bytes).substr(0, length));
        EXPECT_TRUE(error == ERR_FILE_CORRUPT || error == ERR_FILE_UNRECOGNIZED)
            << "length " << length << ": " << error_name(error);
    }
    // All of the real data is present here; the single extra byte at the end is reason enough to
    // refuse it.
    std::string longer = bytes + "x";
    PackedScene scene;
    EXPECT_EQ(scene.decode(longer), ERR_FILE_CORRUPT);

    // Another format version is refused by name, not misread.
    std::string future = bytes;
    // Byte 4 is the lowest byte of the version, right after the four-byte mark. The different
    // error code lets a caller tell another format version from damage.
    future[4] = static_cast<char>(PackedScene::FORMAT_VERSION + 1);
    EXPECT_EQ(scene.decode(future), ERR_FILE_UNRECOGNIZED);

    // Through the loader the damage is an error code, and nothing is cached.
    std::string damaged = bytes;
    // Flips a single bit in the middle of the file. REUSE is used for the load because in that
    // mode a good scene could be cached, which gives the last check its meaning.
    damaged[bytes.size() / 2] ^= 0x01;
    ASSERT_EQ(write_file("userdata://damaged.scn", damaged), OK);
    Error error = OK;
    EXPECT_EQ(ResourceLoader::instance().load("userdata://damaged.scn", CacheMode::REUSE, &error),
              ResourceRef());
    EXPECT_EQ(error, ERR_FILE_CORRUPT);
    EXPECT_FALSE(ResourceLoader::instance().has_cached("userdata://damaged.scn"));
}

TEST_F(PackedSceneTest, PackingAndEncodingOnAWorkerGiveTheSameBytes) {
    std::unique_ptr<Node> course(build_course());
    PackedScene here;
    ASSERT_EQ(here.pack(course.get()), OK);
    const std::string main_bytes = here.encode();

    std::string worker_bytes;
    Error worker_error = FAILED;
    // The worker reads the tree while this thread goes straight on to join, so nobody else touches
    // the tree in the meantime. The join also makes it valid to read the two results without a
    // lock.
    std::thread worker([&] {
        PackedScene there;
        worker_error = there.pack(course.get());
        worker_bytes = there.encode();
    });
    worker.join();
    EXPECT_EQ(worker_error, OK);
    EXPECT_EQ(worker_bytes, main_bytes);
    // And again on the main thread: nothing depends on ids or addresses.
    std::unique_ptr<Node> second(build_course());
    PackedScene again;
    ASSERT_EQ(again.pack(second.get()), OK);
    EXPECT_EQ(again.encode(), main_bytes);
}

TEST_F(PackedSceneTest, UnregisteredClassesAndSelfReferencesFailWithAnError) {
    // Adds nothing to Node, but the registry matches exact classes, so packing has no class name
    // to store for it.
    struct Unregistered : Node {};
    auto root = std::make_unique<Node>();
    root->set_name("Root");
    auto *odd = root->add_child(new Unregistered());
    odd->set_owner(root.get());
    PackedScene scene;
    EXPECT_EQ(scene.pack(root.get()), ERR_UNAVAILABLE);
    EXPECT_FALSE(scene.can_instantiate());
    EXPECT_TRUE(logged(LogLevel::Error, "not registered"));
    EXPECT_EQ(scene.pack(nullptr), ERR_INVALID_PARAMETER);

    // A scene that instances itself ends with an error instead of recursing for ever.
    auto *loop = new Node();
    loop->set_name("Loop");
    Node *inner = loop->create_child<Node>("Inner");
    inner->set_owner(loop);
    // Makes the inner node a link to the very file this scene is about to be saved as, which
    // closes the loop.
    inner->set_scene_file_path("userdata://loop.scn");
    PackedScene looping;
    // Packing succeeds because it only records the path; the loop shows when instantiate follows
    // it.
    ASSERT_EQ(looping.pack(loop), OK);
    delete loop;
    ASSERT_EQ(looping.save("userdata://loop.scn"), OK);
    auto loaded = ResourceLoader::instance().load_scene("userdata://loop.scn");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->instantiate(), nullptr);
    EXPECT_TRUE(logged(LogLevel::Error, "instances itself"));
}

// Gives one node of several kinds its settings, along with the shape, mesh and animation they
// hold, and compares the tree before and after a trip through a file.
TEST_F(PackedSceneTest, EngineNodeKindsKeepTheirSettings) {
    auto root = std::make_unique<Node3D>();
    root->set_name("Piece");
    auto *deck = root->create_child<AnimatableBody3D>("Deck");
    deck->set_owner(root.get());
    // The value is a bit mask: 1 | 4 is 5, so two layers are set with a gap between them.
    deck->set_collision_layer(1 | 4);
    deck->set_sync_to_physics(false);
    deck->set_friction(0.4f);
    auto *shape = deck->create_child<CollisionShape3D>("Shape");
    shape->set_owner(root.get());
    shape->set_shape(std::make_shared<BoxShape3D>(Vector3(4, 0.2f, 4)));
    auto *look = deck->create_child<MeshInstance3D>("Look");
    look->set_owner(root.get());
    auto sphere = std::make_shared<SphereMesh>();
    sphere->set_radius(0.25f);
    sphere->set_rings(12);
    look->set_mesh(sphere);
    look->set_transparency(0.3f);
    auto *ball = root->create_child<RigidBody3D>("Ball");
    ball->set_owner(root.get());
    ball->set_mass(2.5f);
    ball->set_use_continuous_collision_detection(true);
    auto *player = root->create_child<AnimationPlayer>("AnimationPlayer");
    player->set_owner(root.get());
    auto tilt = std::make_shared<Animation>();
    tilt->set_length(2.0);
    // The part before the colon names the node and the part after it the property to animate.
    int track = tilt->add_track("Deck:rotation");
    tilt->track_insert_key(track, 0.0, Vector3());
    tilt->track_insert_key(track, 1.0, Vector3(0.3f, 0, 0));
    player->add_animation("tilt", tilt);
    player->set_autoplay("tilt");
    player->set_speed_scale(1.5);

    std::unique_ptr<Node> copy = round_trip(root.get(), "userdata://piece.scn");
    ASSERT_TRUE(copy);
    EXPECT_EQ(dump_tree(copy.get()), dump_tree(root.get()));
    auto *copied_player = copy->get_node<AnimationPlayer>("AnimationPlayer");
    ASSERT_TRUE(copied_player && copied_player->get_animation("tilt"));
    // The animation has one track, so its index is 0, and the two keys put in at 0.0 and 1.0 must
    // both be there.
    EXPECT_EQ(copied_player->get_animation("tilt")->track_get_key_count(0), 2);
    EXPECT_EQ(copied_player->autoplay(), "tilt");
    auto *copied_look = copy->get_node<MeshInstance3D>("Deck/Look");
    ASSERT_TRUE(copied_look);
    auto copied_sphere = std::dynamic_pointer_cast<SphereMesh>(copied_look->get_mesh());
    ASSERT_TRUE(copied_sphere);
    EXPECT_EQ(copied_sphere->get_rings(), 12);
    EXPECT_EQ(copy->get_node<RigidBody3D>("Ball")->mass(), 2.5f);
}

TEST_F(PackedSceneTest, ASceneBuiltInCodeIsReferencedByItsPath) {
    // The path is bound to a function that builds the tree, with no file behind it. Star is owned
    // by the badge, like a node in a scene made from a file.
    ResourceLoader::instance().register_scene("Menu/test_badge", [] {
        auto *badge = new Node3D();
        badge->set_name("Badge");
        badge->create_child<Node3D>("Star")->set_owner(badge);
        return badge;
    });
    auto course = std::make_unique<Node3D>();
    course->set_name("Course");
    Node *badge = ResourceLoader::instance().load_scene("Menu/test_badge")->instantiate();
    course->add_child(badge);
    badge->set_owner(course.get());
    // The round trip must happen while the scene is registered, since building the copy needs the
    // badge by its path. Unregistering comes before the first ASSERT, so a failure cannot leave
    // the entry in the shared loader for other tests.
    std::unique_ptr<Node> copy = round_trip(course.get(), "userdata://badge_course.scn");
    ResourceLoader::instance().unregister_scene("Menu/test_badge");
    ASSERT_TRUE(copy);
    // The short name used for registering has become a full path with scheme and extension, and it
    // is this form that the copy carries.
    EXPECT_EQ(copy->get_node("Badge")->scene_file_path(), "assets://Menu/test_badge.scn");
    EXPECT_NE(copy->get_node("Badge/Star"), nullptr);
}

// The checksum catches damage to a file; these bodies pass it, so the body reader itself must
// refuse whatever they hold.
TEST_F(PackedSceneTest, ABodyThatPassesTheChecksumButIsDamagedFailsCleanly) {
    std::string finish = save_finish_scene();
    std::unique_ptr<Node> course(build_course(finish));
    PackedScene packed;
    ASSERT_EQ(packed.pack(course.get()), OK);
    const std::string bytes = packed.encode();
    // The zstd frame starts after the 16 header bytes. It records its unpacked size, which is used
    // here to size the buffer.
    std::string body(ZSTD_getFrameContentSize(bytes.data() + 16, bytes.size() - 16), '\0');
    ASSERT_EQ(ZSTD_decompress(body.data(), body.size(), bytes.data() + 16, bytes.size() - 16),
              body.size());

    // Makes a file around any body: the first 8 bytes are kept, the new size follows in 8 bytes
    // with the lowest first, and the body is compressed afresh. A size of 300 is written as 0x2c,
    // 0x01 and six zeros. Header and frame then fit the body, so what the reader has to deal with
    // is the body alone.
    auto file_for = [&](const std::string &b) {
        std::string out = bytes.substr(0, 8);
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((b.size() >> (8 * i)) & 0xff));
        std::string frame(ZSTD_compressBound(b.size()), '\0');
        frame.resize(ZSTD_compress(frame.data(), frame.size(), b.data(), b.size(), 1));
        return out + frame;
    };
    PackedScene same;
    ASSERT_EQ(same.decode(file_for(body)), OK);  // the rebuilt file itself is fine

    // The fixed seed gives a build the same edits in each run, so a failure can be repeated.
    std::mt19937 random(20260101);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::string damaged = body;
        int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            std::size_t at = random() % damaged.size();
            // One byte is overwritten, 1 to 8 bytes are cut out, or 1 to 4 equal bytes are put in.
            // The last two shift what follows, so lengths and counts are then read from the wrong
            // places.
            switch (random() % 3) {
                case 0:
                    damaged[at] = static_cast<char>(random());
                    break;
                case 1:
                    damaged.erase(at, 1 + random() % 8);
                    break;
                default:
                    damaged.insert(at, 1 + random() % 4, static_cast<char>(random()));
            }
            // The next edit takes a remainder by the size, which must not be zero.
            if (damaged.empty()) damaged = "x";
        }
        PackedScene scene;
        Error error = scene.decode(file_for(damaged));
        if (error != OK) {
            ++refused;
            EXPECT_FALSE(scene.can_instantiate());
            continue;
        }
        // Accepted (a change to a name or a value): instancing still gives a tree or an error.
        delete scene.instantiate();
    }
    // Keeps the test from passing with a reader that accepts nearly everything: more than 100 of
    // the 400 bodies must be refused.
    EXPECT_GT(refused, 100);
}

// A file whose nodes list their properties in another order than the class registers them, or
// name one the class no longer has, or leave some out (written before the class changed), still
// sets every property it names to its own value.
TEST_F(PackedSceneTest, PropertiesOutOfTheClassOrderAreEachSetByName) {
    std::string body;
    auto u8 = [&](unsigned v) { body.push_back(static_cast<char>(v)); };
    // Writes seven bits per byte, lowest first, with the top bit set on every byte but the last.
    // 300 becomes 0xac 0x02: its low seven bits are 0x2c, the mark makes that 0xac, and 300 >> 7
    // leaves 2.
    auto varint = [&](std::uint64_t v) {
        for (; v >= 0x80; v >>= 7) u8(static_cast<unsigned>(v | 0x80) & 0xff);
        u8(static_cast<unsigned>(v));
    };
    // The length in bytes comes first, and no end mark follows.
    auto text = [&](const std::string &t) {
        varint(t.size());
        body += t;
    };
    // Writes the bits of the float with the lowest byte first, whatever the machine's own order:
    // 1.0f is 0x3f800000 and goes out as 00 00 80 3f.
    auto f32 = [&](float f) {
        const auto bits = std::bit_cast<std::uint32_t>(f);
        for (int i = 0; i < 4; ++i) u8((bits >> (8 * i)) & 0xff);
    };
    // The order matters: each position is the number written before a value, from TAG_NIL as 0 to
    // TAG_TRANSFORM as 9, and it has to agree with what decode reads.
    enum Tag {
        TAG_NIL,
        TAG_FALSE,
        TAG_TRUE,
        TAG_INT,
        TAG_REAL,
        TAG_STRING,
        TAG_VECTOR2,
        TAG_VECTOR3,
        TAG_COLOR,
        TAG_TRANSFORM
    };
    auto transform = [&](const Vector3 &origin) {
        u8(TAG_TRANSFORM);
        // Nine floats of an identity basis, then the origin, so only the position differs from a
        // default transform.
        for (float f : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, origin.x, origin.y, origin.z})
            f32(f);
    };
    varint(0);  // no sub-resources
    varint(2);
    // The root: visible first, an integer, a property no class has, the transform last.
    varint(0);
    text("");
    text("Root");
    u8(0);
    text("Node3D");
    // Must equal the number of name and value pairs that follow; with another count the reader
    // would take the next bytes for something else.
    varint(4);
    text("visible");
    u8(TAG_FALSE);
    text("process_priority");
    u8(TAG_INT);
    // Zigzag puts the sign into the lowest bit, so that small negative numbers stay short: 5
    // becomes 10 and -5 would become 9.
    varint(10);  // 5, zigzag
    // The unknown name still comes with a complete value, so the reader can step over it and find
    // transform right behind it.
    text("retired_property");
    u8(TAG_TRUE);
    text("transform");
    transform({1, 2, 3});
    varint(0);
    varint(0);
    // A child that names its transform alone.
    varint(1);
    text("");
    text("Child");
    u8(0);
    text("Node3D");
    varint(1);
    text("transform");
    transform({0, 0, -4});
    varint(0);
    varint(0);
    varint(0);  // no connections

    // Builds the 16-byte header: the four-byte mark, the version in 4 bytes and the size of the
    // unpacked body in 8, both with the lowest byte first.
    std::string file("VSCN", 4);
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<char>((PackedScene::FORMAT_VERSION >> (8 * i)) & 0xff));
    for (int i = 0; i < 8; ++i) file.push_back(static_cast<char>((body.size() >> (8 * i)) & 0xff));
    // The buffer gets the largest size the compressed body could need, and the resize then cuts it
    // to what was written.
    std::string frame(ZSTD_compressBound(body.size()), '\0');
    frame.resize(ZSTD_compress(frame.data(), frame.size(), body.data(), body.size(), 1));
    PackedScene scene;
    ASSERT_EQ(scene.decode(file + frame), OK);
    std::unique_ptr<Node> root(scene.instantiate());
    auto *root3d = dynamic_cast<Node3D *>(root.get());
    ASSERT_NE(root3d, nullptr);
    EXPECT_FALSE(root3d->is_visible());
    EXPECT_EQ(root3d->process_priority(), 5);
    // The transform comes after the unknown property in the body, so a right position also shows
    // that the reader did not lose its place.
    EXPECT_EQ(root3d->position(), Vector3(1, 2, 3));
    auto *child = dynamic_cast<Node3D *>(root->get_node("Child"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->position(), Vector3(0, 0, -4));
    // The child does not name visible, so it keeps the value of a new node; the false read for the
    // root must not carry over to it.
    EXPECT_TRUE(child->is_visible());
}

}  // namespace
