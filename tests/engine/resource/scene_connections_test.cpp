// Signal connections by name between the nodes of a scene: kept through packing, files and
// instancing, through a sub-scene instanced in a course, through the prepared form in which the
// course owns every node, from scenes built in code; and the preview instance in which the
// behaviours are present but do nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/node_3d.h"
#include "engine/io/file_system.h"
#include "engine/physics/area_3d.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "support/test_tree.h"

namespace {

using namespace engine;
using velmora::test::TreeTest;

// Shaped like the finish portal: a behaviour whose trigger the scene connects to its entry step.
class TestPortal : public Node3D {
public:
    int entries = 0;
    std::string last_body;
    bool readied = false;
    int frames = 0;
    const char *class_name() const override { return "TestPortal"; }
    void enter(Node *body) {
        ++entries;
        last_body = body ? body->name() : "";
    }

protected:
    void _ready() override {
        readied = true;
        set_process(true);
    }
    void _process(double) override { ++frames; }
};

void register_portal() {
    static std::once_flag once;
    std::call_once(once, [] {
        ClassDB::instance()
            .register_class<TestPortal, Node3D>("TestPortal")
            .behaviour()
            .method("_on_finish_area_body_entered", [](TestPortal &p, const VariantArray &args) {
                p.enter(args.empty() ? nullptr : args[0].as_object<Node>());
            });
    });
}

// Portal -> FinishArea (a trigger), the trigger's body-entered event connected to the portal.
Node *make_portal() {
    auto *portal = new TestPortal();
    portal->set_name("Portal");
    auto *area = portal->create_child<Area3D>("FinishArea");
    area->set_owner(portal);
    EXPECT_EQ(ClassDB::instance().connect_signal(*area, "body_entered", *portal,
                                                 "_on_finish_area_body_entered"),
              OK);
    return portal;
}

// Sends a body into the portal's trigger; how many entries the portal counted.
int enter(Node *portal_root, const std::string &portal_path = ".") {
    auto *portal = dynamic_cast<TestPortal *>(portal_root->get_node(portal_path));
    EXPECT_NE(portal, nullptr);
    if (!portal) return -1;
    auto *area = dynamic_cast<Area3D *>(portal->get_node("FinishArea"));
    EXPECT_NE(area, nullptr);
    if (!area) return -1;
    Node3D ball;
    ball.set_name("Ball");
    area->body_entered.emit(&ball);
    EXPECT_EQ(portal->last_body, portal->entries ? "Ball" : "");
    return portal->entries;
}

class SceneConnectionsTest : public TreeTest {
protected:
    void SetUp() override {
        register_portal();
        ResourceLoader::instance().clear_cache();
    }
    void TearDown() override { ResourceLoader::instance().unregister_scene("Dev/test_portal"); }

    static std::shared_ptr<PackedScene> save_and_load(const Node *root, const std::string &path) {
        PackedScene packed;
        EXPECT_EQ(packed.pack(root), OK);
        EXPECT_EQ(packed.save(path), OK);
        Error error = FAILED;
        auto loaded = ResourceLoader::instance().load_scene(path, CacheMode::IGNORE, &error);
        EXPECT_EQ(error, OK);
        return loaded;
    }
    // A course with a portal instanced from `portal_path` under "Pieces".
    static std::unique_ptr<Node> course_with(const std::string &portal_path) {
        auto course = std::make_unique<Node3D>();
        course->set_name("Course");
        auto *pieces = course->create_child<Node3D>("Pieces");
        pieces->set_owner(course.get());
        auto scene = ResourceLoader::instance().load_scene(portal_path);
        EXPECT_TRUE(scene);
        if (!scene) return course;
        Node *portal = scene->instantiate();
        pieces->add_child(portal);
        portal->set_owner(course.get());
        return course;
    }
    // What the prepared-scene cache does before packing: the root owns every node below it and
    // no node keeps its link to the file it came from.
    static void own_everything(Node *root) {
        std::function<void(Node *)> walk = [&](Node *node) {
            for (Node *child : node->children(true)) {
                child->set_owner(root);
                child->set_scene_file_path("");
                walk(child);
            }
        };
        walk(root);
    }
};

TEST_F(SceneConnectionsTest, APortalSceneKeepsItsConnection) {
    std::unique_ptr<Node> portal(make_portal());
    EXPECT_EQ(enter(portal.get()), 1);

    PackedScene packed;
    ASSERT_EQ(packed.pack(portal.get()), OK);
    ASSERT_EQ(packed.connections().size(), 1u);
    EXPECT_EQ(packed.connections()[0].source, "FinishArea");
    EXPECT_EQ(packed.connections()[0].target, ".");

    struct Case {
        const char *name;
        std::function<std::shared_ptr<PackedScene>()> scene;
    };
    const Case cases[] = {
        {"packed in memory", [&] { return std::make_shared<PackedScene>(packed); }},
        {"saved and loaded", [&] { return save_and_load(portal.get(), "userdata://portal.scn"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = c.scene();
        ASSERT_TRUE(scene);
        // Every instance has its own connection.
        std::unique_ptr<Node> first(scene->instantiate());
        std::unique_ptr<Node> second(scene->instantiate());
        ASSERT_TRUE(first && second);
        EXPECT_EQ(enter(first.get()), 1);
        EXPECT_EQ(enter(first.get()), 2);
        EXPECT_EQ(enter(second.get()), 1);
    }
}

TEST_F(SceneConnectionsTest, AnInstancedPortalInACourseConnectsOnce) {
    std::unique_ptr<Node> portal(make_portal());
    save_and_load(portal.get(), "userdata://portal.scn");
    std::unique_ptr<Node> course = course_with("userdata://portal.scn");
    EXPECT_EQ(enter(course.get(), "Pieces/Portal"), 1);

    auto loaded = save_and_load(course.get(), "userdata://course.scn");
    ASSERT_TRUE(loaded);
    std::unique_ptr<Node> copy(loaded->instantiate());
    ASSERT_TRUE(copy);
    // The portal file makes the connection again; the course does not add a second one.
    EXPECT_EQ(enter(copy.get(), "Pieces/Portal"), 1);
}

TEST_F(SceneConnectionsTest, ThePreparedFormKeepsTheConnectionWithoutThePortalFile) {
    std::unique_ptr<Node> portal(make_portal());
    save_and_load(portal.get(), "userdata://portal.scn");
    std::unique_ptr<Node> course = course_with("userdata://portal.scn");
    own_everything(course.get());

    auto loaded = save_and_load(course.get(), "userdata://prepared.scn");
    ASSERT_TRUE(loaded);
    for (const auto &node : loaded->nodes()) EXPECT_TRUE(node.instance_path.empty()) << node.name;
    // The course file alone holds the portal and its connection.
    ASSERT_EQ(remove_file("userdata://portal.scn"), OK);
    ResourceLoader::instance().clear_cache();
    std::unique_ptr<Node> copy(loaded->instantiate());
    ASSERT_TRUE(copy);
    EXPECT_EQ(enter(copy.get(), "Pieces/Portal"), 1);
}

TEST_F(SceneConnectionsTest, APortalBuiltInCodeKeepsItsConnectionWhenPrepared) {
    ResourceLoader::instance().register_scene("Dev/test_portal", [] { return make_portal(); });
    std::unique_ptr<Node> course = course_with("Dev/test_portal");
    EXPECT_EQ(enter(course.get(), "Pieces/Portal"), 1);
    own_everything(course.get());
    auto loaded = save_and_load(course.get(), "userdata://prepared_code.scn");
    ASSERT_TRUE(loaded);
    ResourceLoader::instance().unregister_scene("Dev/test_portal");
    std::unique_ptr<Node> copy(loaded->instantiate());
    ASSERT_TRUE(copy);
    EXPECT_EQ(enter(copy.get(), "Pieces/Portal"), 1);
}

TEST_F(SceneConnectionsTest, ConnectingTwiceKeepsOneAndBadNamesAreRefused) {
    auto *portal = new TestPortal();
    root()->add_child(portal);
    auto *area = portal->create_child<Area3D>("FinishArea");
    ClassDB &db = ClassDB::instance();
    EXPECT_EQ(db.connect_signal(*area, "body_entered", *portal, "_on_finish_area_body_entered"),
              OK);
    EXPECT_EQ(db.connect_signal(*area, "body_entered", *portal, "_on_finish_area_body_entered"),
              OK);
    EXPECT_EQ(area->named_connections().size(), 1u);
    EXPECT_EQ(enter(portal), 1);

    EXPECT_EQ(db.connect_signal(*area, "no_such_signal", *portal, "_on_finish_area_body_entered"),
              ERR_INVALID_PARAMETER);
    EXPECT_EQ(db.connect_signal(*area, "body_entered", *portal, "_no_such_method"),
              ERR_METHOD_NOT_FOUND);
    EXPECT_TRUE(logged(LogLevel::Error, "_no_such_method"));

    db.disconnect_signal(*area, "body_entered", *portal, "_on_finish_area_body_entered");
    EXPECT_TRUE(area->named_connections().empty());
    EXPECT_EQ(enter(portal), 1);
}

TEST_F(SceneConnectionsTest, AConnectionEndsWithItsTarget) {
    auto *holder = root()->create_child<Node3D>("Holder");
    auto *area = holder->create_child<Area3D>("FinishArea");
    auto *portal = holder->create_child<TestPortal>("Portal");
    ASSERT_EQ(ClassDB::instance().connect_signal(*area, "body_entered", *portal,
                                                 "_on_finish_area_body_entered"),
              OK);
    portal->free();
    Node3D ball;
    area->body_entered.emit(&ball);  // nothing to call, nothing breaks
    EXPECT_TRUE(area->named_connections().empty());
    PackedScene packed;
    EXPECT_EQ(packed.pack(holder), OK);
    EXPECT_TRUE(packed.connections().empty());
}

TEST_F(SceneConnectionsTest, APreviewInstanceHasItsBehavioursInert) {
    std::unique_ptr<Node> portal_root(make_portal());
    auto loaded = save_and_load(portal_root.get(), "userdata://portal.scn");
    ASSERT_TRUE(loaded);
    ResourceLoader::instance().register_scene("Dev/test_portal", [] { return make_portal(); });
    auto coded = ResourceLoader::instance().load_scene("Dev/test_portal");
    ASSERT_TRUE(coded);

    for (const auto &scene : {loaded, coded}) {
        SCOPED_TRACE(scene->path());
        Node *preview = scene->instantiate(PackedScene::InstanceMode::PREVIEW);
        ASSERT_TRUE(preview);
        auto *portal = dynamic_cast<TestPortal *>(preview);
        ASSERT_TRUE(portal);
        EXPECT_TRUE(portal->is_behaviour_inert());
        // Engine nodes of the scene work as ever; only the game's behaviour is quiet.
        EXPECT_FALSE(portal->get_node("FinishArea")->is_behaviour_inert());
        root()->add_child(preview);
        step();
        step();
        EXPECT_FALSE(portal->readied);
        EXPECT_EQ(portal->frames, 0);
        EXPECT_EQ(enter(portal), 0);
        // Too late inside the tree: the node stays as it is.
        EXPECT_FALSE(portal->set_behaviour_inert(false));
        EXPECT_TRUE(portal->is_behaviour_inert());
        preview->free();

        // A play instance of the same scene runs.
        Node *play = scene->instantiate();
        root()->add_child(play);
        step();
        auto *live = dynamic_cast<TestPortal *>(play);
        EXPECT_TRUE(live->readied);
        EXPECT_GT(live->frames, 0);
        EXPECT_EQ(enter(play), 1);
        play->free();
    }
}

}  // namespace
