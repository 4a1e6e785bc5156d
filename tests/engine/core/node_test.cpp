/*
 * Checks the node hierarchy: the order of lifecycle callbacks, sibling names, path lookup, owners,
 * searches, child order, metadata and deletion. Many tests use a bare `Node` on the stack as the
 * parent, since naming, searching and ordering work without a scene tree. Those that need enter,
 * ready and exit callbacks or absolute paths build a `TestTree`. Children are raw pointers that
 * belong to their parent once added; a removed child has to be deleted or added again by the test.
 */
#include "engine/core/node.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "support/test_tree.h"

namespace {

using engine::Node;
using velmora::test::TestTree;

// Records its lifecycle callbacks into a shared journal.
class Probe : public Node {
public:
    // The journal is borrowed and written to as late as `_exit_tree`, so it must live longer than
    // the node.
    explicit Probe(std::vector<std::string> *journal) : _journal(journal) {}

protected:
    void _enter_tree() override { _journal->push_back("enter " + name()); }
    void _ready() override { _journal->push_back("ready " + name()); }
    void _exit_tree() override { _journal->push_back("exit " + name()); }

private:
    std::vector<std::string> *_journal;
};

// Sets the name before adding, because adding to a parent inside the tree runs the callbacks at
// once and they write the name down.
Probe *probe(Node *parent, const std::string &name, std::vector<std::string> *journal) {
    auto *p = new Probe(journal);
    p->set_name(name);
    parent->add_child(p);
    return p;
}

TEST(Node, EnterIsTopDownReadyIsBottomUpExitIsBottomUp) {
    std::vector<std::string> journal;  // outlives the tree, whose teardown still writes to it
    TestTree t;
    // This parent is never in the tree, so building the family below writes nothing to the
    // journal.
    Probe scene(&journal);
    scene.set_name("Scene");
    Node *a = probe(&scene, "A", &journal);
    probe(a, "A1", &journal);
    probe(&scene, "B", &journal);
    Node *owned = &scene;
    // Adding the built subtree to the tree runs the whole sequence.
    auto *detached = new Probe(&journal);
    detached->set_name("Scene");
    for (Node *child : owned->children()) {
        owned->remove_child(child);
        detached->add_child(child);
    }
    t.root()->add_child(detached);
    // Enter goes parent first, in child order. Ready waits for a node's whole subtree: A1 before
    // A, and Scene last of all.
    EXPECT_EQ(journal, (std::vector<std::string>{"enter Scene", "enter A", "enter A1", "enter B",
                                                 "ready A1", "ready A", "ready B", "ready Scene"}));
    journal.clear();
    detached->free();
    // Exit mirrors enter: the last child goes first, and children go before their parent.
    EXPECT_EQ(journal, (std::vector<std::string>{"exit B", "exit A1", "exit A", "exit Scene"}));
}

TEST(Node, ReadyRunsOnlyOnceAcrossReentry) {
    std::vector<std::string> journal;  // outlives the tree, whose teardown still writes to it
    TestTree t;
    Node *n = probe(t.root(), "N", &journal);
    t.root()->remove_child(n);
    t.root()->add_child(n);
    // The second entry runs `_enter_tree` again but not `_ready`, so one-time setup belongs in the
    // latter.
    EXPECT_EQ(journal, (std::vector<std::string>{"enter N", "ready N", "exit N", "enter N"}));
}

TEST(Node, NamesAreCleanedAndMadeUniqueAmongSiblings) {
    Node parent;
    struct Case {
        const char *asked;
        const char *stored;
    };
    // The rows share one parent, so each depends on the names stored before it. A clash raises the
    // number at the end until it is free: the second Item2 finds 2 and 3 taken and becomes Item4,
    // and Level7 counts on from 7 to Level8.
    for (auto [asked, stored] : std::initializer_list<Case>{{"a/b:c@d.e%f\"g", "a_b_c_d_e_f_g"},
                                                            {"Item", "Item"},
                                                            {"Item", "Item2"},
                                                            {"Item", "Item3"},
                                                            {"Item2", "Item4"},
                                                            {"Level7", "Level7"},
                                                            {"Level7", "Level8"}}) {
        auto *child = new Node();
        child->set_name(asked);
        parent.add_child(child);
        EXPECT_EQ(child->name(), stored) << asked;
    }
}

// A large family finds its children's names through an index: it must follow every add,
// rename, removal and deletion, or names repeat and paths find the wrong node.
TEST(Node, NamesStayUniqueAndFoundInALargeFamily) {
    Node parent;
    std::vector<Node *> kids;
    // The first child keeps the plain name and the next gets Item2, so `kids[i]` is called Item
    // followed by i + 1, up to Item100.
    for (int i = 0; i < 100; ++i) kids.push_back(parent.create_child<Node>("Item"));
    std::set<std::string> names;
    for (Node *kid : kids) names.insert(kid->name());
    EXPECT_EQ(names.size(), 100u);
    EXPECT_EQ(parent.get_node("Item50"), kids[49]);

    kids[10]->set_name("Renamed");
    EXPECT_EQ(parent.get_node("Renamed"), kids[10]);
    // `kids[10]` was Item11; a rename must drop the old entry from the index as well as add the
    // new one.
    EXPECT_EQ(parent.get_node("Item11"), nullptr);
    EXPECT_EQ(parent.create_child<Node>("Item11")->name(), "Item11");  // the old name is free

    parent.remove_child(kids[20]);
    EXPECT_EQ(parent.get_node("Item21"), nullptr);
    kids[20]->set_name("Item22");  // outside the family now: no clash, no change to it
    EXPECT_EQ(kids[20]->name(), "Item22");
    EXPECT_EQ(parent.get_node("Item22"), kids[21]);
    delete kids[20];
    // Unlike `kids[20]`, this one is still a child: deleting it directly must take it out of the
    // parent and its index, or the lookup of Item31 would return a dangling pointer.
    delete kids[30];
    EXPECT_EQ(parent.get_node("Item31"), nullptr);

    kids[40]->set_name("Item50");  // taken up to Item100
    // The search counts upwards from the number asked for. Item51 to Item100 are in use, so it
    // ends at 101, although the lower Item21 and Item31 are free by now.
    EXPECT_EQ(kids[40]->name(), "Item101");
    EXPECT_EQ(parent.get_node("Item101"), kids[40]);
    EXPECT_EQ(parent.get_node("Item41"), nullptr);
}

TEST(Node, PathsResolveRelativeAbsoluteAndUniqueNames) {
    TestTree t;
    auto *scene = t.root()->create_child<Node>("Main");
    auto *hud = scene->create_child<Node>("Hud");
    auto *panel = hud->create_child<Node>("Panel");
    auto *label = panel->create_child<Node>("Title");
    // A name with % is looked up among the nodes that share an owner, so the owner has to be set
    // for the unique name to be found.
    for (Node *n : {hud, panel, label}) n->set_owner(scene);
    label->set_unique_name_in_owner(true);

    EXPECT_EQ(scene->get_node("Hud/Panel/Title"), label);
    EXPECT_EQ(label->get_node("../.."), hud);
    EXPECT_EQ(label->get_node("."), label);
    EXPECT_EQ(hud->get_node("/root/Main/Hud"), hud);
    EXPECT_EQ(scene->get_node("%Title"), label);
    EXPECT_EQ(hud->get_node("%Title"), label);  // through the owner
    EXPECT_EQ(scene->get_node("Hud/Missing"), nullptr);
    // The first part of an absolute path has to match the root's own name, so a wrong one finds
    // nothing even though Main exists.
    EXPECT_EQ(scene->get_node("/elsewhere/Main"), nullptr);
    EXPECT_EQ(label->path(), "/root/Main/Hud/Panel/Title");
    // The way up is written with one .. for each level; the way down needs names only.
    EXPECT_EQ(label->path_to(hud), "../..");
    EXPECT_EQ(hud->path_to(label), "Panel/Title");
}

TEST(Node, RemovedNodeLosesAnOwnerOutsideItsSubtreeAndItsUniqueName) {
    Node scene;
    auto *group = scene.create_child<Node>("Group");
    auto *item = group->create_child<Node>("Item");
    group->set_owner(&scene);
    item->set_owner(&scene);
    item->set_unique_name_in_owner(true);
    scene.remove_child(group);
    EXPECT_EQ(group->owner(), nullptr);
    // The item stays inside the group, but its owner is no longer above it. The owner has to be
    // cleared throughout the removed subtree, not just on the node that was removed.
    EXPECT_EQ(item->owner(), nullptr);
    EXPECT_EQ(scene.get_node("%Item"), nullptr);
    // Once removed, the group is no longer deleted with the scene, so the test deletes it, and the
    // item goes with it.
    delete group;
}

TEST(Node, FindChildTestsEachChildBeforeItsChildren) {
    Node scene;
    auto *a = scene.create_child<Node>("A");
    auto *deep = a->create_child<Node>("Target");
    auto *b = scene.create_child<Node>("B");
    auto *shallow = b->create_child<Node>("Target");
    // Searches skip nodes without an owner by default, as Loose shows below, so every node here
    // gets one.
    for (Node *n : {a, deep, b, shallow}) n->set_owner(&scene);
    // Depth first: A's subtree is searched before B.
    EXPECT_EQ(scene.find_child("Target"), deep);
    EXPECT_EQ(scene.find_child("Tar*"), deep);
    // Without recursion only A and B are looked at, and both targets lie one level deeper.
    EXPECT_EQ(scene.find_child("Target", false), nullptr);
    EXPECT_EQ(scene.find_children("Target").size(), 2u);
    auto *unowned = scene.create_child<Node>("Loose");
    EXPECT_EQ(scene.find_child("Loose"), nullptr);
    // The third argument lifts the owner condition.
    EXPECT_EQ(scene.find_child("Loose", true, false), unowned);
}

TEST(Node, FindByType) {
    struct Special : Node {};
    Node scene;
    auto *a = scene.create_child<Node>("A");
    auto *s = a->create_child<Special>("S");
    EXPECT_EQ(scene.find_child_of_type<Special>(), s);
    EXPECT_EQ(scene.find_child_of_type<Special>(false), nullptr);
    // Derived types count as matches, so A and S are both found; the node the search starts from
    // is not included.
    EXPECT_EQ(scene.find_children_of_type<Node>().size(), 2u);
}

TEST(Node, MoveChildAndInternalChildren) {
    Node parent;
    auto *a = parent.create_child<Node>("A");
    auto *b = parent.create_child<Node>("B");
    auto *c = parent.create_child<Node>("C");
    auto *internal = new Node();
    // An internal child is left out of counts and indices unless the caller asks for it with
    // `true`. It then sits at 0 and shifts the others by one.
    parent.add_child(internal, Node::InternalMode::FRONT);
    EXPECT_EQ(parent.child_count(), 3);
    EXPECT_EQ(parent.child_count(true), 4);
    EXPECT_EQ(parent.child(0), a);
    EXPECT_EQ(parent.child(0, true), internal);
    parent.move_child(c, 0);
    EXPECT_EQ(parent.children(), (std::vector<Node *>{c, a, b}));
    // Negative indices count from the end, so -1 moves the child to the last place.
    parent.move_child(c, -1);
    EXPECT_EQ(parent.children(), (std::vector<Node *>{a, b, c}));
    EXPECT_EQ(c->index(), 2);
    EXPECT_EQ(parent.child(-1), c);
}

TEST(Node, MetasHoldAnyValue) {
    Node n;
    n.set_meta("count", 3);
    n.set_meta("label", "hi");
    Node other;
    n.set_meta("link", &other);
    EXPECT_EQ(n.get_meta("count"), engine::Variant(3));
    EXPECT_EQ(n.get_meta("label").as_string(), "hi");
    EXPECT_EQ(n.get_meta("link").as_object(), &other);
    // The second argument comes back when the key is missing.
    EXPECT_EQ(n.get_meta("missing", 9).as_int(), 9);
    EXPECT_EQ(n.meta_list(), (std::vector<std::string>{"count", "label", "link"}));
    n.remove_meta("count");
    EXPECT_FALSE(n.has_meta("count"));
}

TEST(Node, FreeOfASubtreeThatNeverEnteredATree) {
    auto *top = new Node();
    auto *child = top->create_child<Node>("C");
    engine::WeakRef<Node> ref(child);
    // With no tree there is no end of frame to wait for: `free` deletes at once and takes the
    // child along.
    top->free();
    EXPECT_FALSE(ref);
}

}  // namespace
