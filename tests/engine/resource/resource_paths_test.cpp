// Resources by path in a package of their own: paths without extension name the one file of
// that base name or the scene made in code, loaded scenes report scheme and extension, folder
// listings and `exists` include what code makes, materials load from their text form, and a
// base name with two candidates is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/audio/audio_stream.h"
#include "engine/core/node_3d.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/io/resources.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"
#include "engine/render/texture.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "support/test_tree.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Gives each test a package folder inside the user folder and points VELMORA_ASSETS at it. The
// loader here is the shared instance, so whatever a test registers or caches must be undone before
// the next one runs.
class ResourcePathsTest : public velmora::test::TreeTest {
protected:
    fs::path assets;
    std::string previous;
    // Kept apart from the text, because a variable that was set to an empty string must be
    // restored as empty and not removed.
    bool had_previous = false;

    void SetUp() override {
        assets = user_dir() / "package";
        fs::create_directories(assets);
        if (const char *value = std::getenv("VELMORA_ASSETS")) {
            had_previous = true;
            // Copied into a string because the pointer from getenv may no longer be valid after
            // the setenv below.
            previous = value;
        }
        setenv("VELMORA_ASSETS", assets.c_str(), 1);
        // The shared loader may still know resources from another package under the same paths.
        ResourceLoader::instance().clear_cache();
        put_copy("Material/Audio/Menu/menu_select_wood.wav", "audio/tone_22050_mono.wav");
        Image sky(4, 2, 0x6699ccff);
        put("Menu/Assets/menu_oak_sky.png", sky.encode_png());
        loader().register_scene("Module/code_piece", [] { return named("CodePiece"); });
        loader().register_scene("Menu/test_page", [] { return named("TestPage"); });
    }
    // Scenes and cache are cleared while the variable still names this package; only then is the
    // old value put back, or the variable removed if there was none.
    void TearDown() override {
        loader().unregister_scene("Module/code_piece");
        loader().unregister_scene("Menu/test_page");
        ResourceLoader::instance().clear_cache();
        if (had_previous)
            setenv("VELMORA_ASSETS", previous.c_str(), 1);
        else
            unsetenv("VELMORA_ASSETS");
    }
    static ResourceLoader &loader() { return ResourceLoader::instance(); }
    // Returns a raw node that the caller must take over. The registered callbacks pass it on to
    // the loader, and the listing test wraps it in a unique_ptr.
    static Node *named(const char *name) {
        auto *node = new Node3D();
        node->set_name(name);
        return node;
    }
    // Writes straight to disk below the package folder and makes missing parent folders first. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void put(const std::string &path, const std::string &bytes) {
        fs::create_directories((assets / path).parent_path());
        ASSERT_EQ(write_file((assets / path).string(), bytes), OK);
    }
    void put_copy(const std::string &path, const std::string &fixture) {
        auto bytes = read_file(std::string(VELMORA_TEST_FIXTURES) + "/" + fixture);
        // Stops here if the fixture cannot be read, so that no empty file is put into the package
        // in its place.
        ASSERT_EQ(bytes.error, OK);
        put(path, bytes.bytes);
    }
};

TEST_F(ResourcePathsTest, APathWithoutExtensionLoadsItsOneFile) {
    Error error = FAILED;
    ResourceRef sound =
        loader().load("Material/Audio/Menu/menu_select_wood", CacheMode::REUSE, &error);
    ASSERT_EQ(error, OK);
    ASSERT_TRUE(sound.get<AudioStream>());
    EXPECT_EQ(loader().path_of(sound), "assets://Material/Audio/Menu/menu_select_wood.wav");
    // Both spellings name one resource, cached once.
    EXPECT_EQ(loader().load("Material/Audio/Menu/menu_select_wood.wav").identity(),
              sound.identity());
    // The handle in sound keeps the resource alive, so comparing identities shows that each
    // spelling leads to the same object and not to an equal copy.
    EXPECT_EQ(loader().load("assets://Material/Audio/Menu/menu_select_wood").identity(),
              sound.identity());
    EXPECT_TRUE(loader().load("Menu/Assets/menu_oak_sky").get<Texture>());

    EXPECT_TRUE(loader().exists("Material/Audio/Menu/menu_select_wood"));
    EXPECT_TRUE(resource_exists("Material/Audio/Menu/menu_select_wood"));
    // Reading raw bytes follows the same rule for short paths as loading does.
    EXPECT_TRUE(read_resource("Menu/Assets/menu_oak_sky").has_value());
    // The base name must match in full: menu_select is only the beginning of menu_select_wood. A
    // folder is no resource either, as the next check shows.
    EXPECT_FALSE(loader().exists("Material/Audio/Menu/menu_select"));
    EXPECT_FALSE(loader().exists("Material/Audio/Menu"));
    // The error still holds OK from the first load, so the code checked below must come from this
    // call.
    loader().load("Material/Audio/Menu/missing", CacheMode::REUSE, &error);
    EXPECT_EQ(error, ERR_FILE_NOT_FOUND);
}

TEST_F(ResourcePathsTest, ASceneMadeInCodeIsReportedWithSchemeAndExtension) {
    // Short, with extension and with scheme: all three must end in the one full path checked
    // below.
    for (const char *spelling :
         {"Menu/test_page", "Menu/test_page.scn", "assets://Menu/test_page"}) {
        SCOPED_TRACE(spelling);
        auto scene = loader().load_scene(spelling);
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene->path(), "assets://Menu/test_page.scn");
        std::unique_ptr<Node> page(scene->instantiate());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->scene_file_path(), "assets://Menu/test_page.scn");
        EXPECT_TRUE(loader().is_scene_path(spelling));
    }
    // The tree opens it by the short path too.
    ASSERT_EQ(tree().change_scene_to_file("Menu/test_page"), OK);
    // The change was accepted above; the current scene is looked at after one step.
    step();
    ASSERT_TRUE(tree().current_scene());
    EXPECT_EQ(tree().current_scene()->scene_file_path(), "assets://Menu/test_page.scn");
}

TEST_F(ResourcePathsTest, FolderListingsAndExistsIncludeScenesMadeInCode) {
    PackedScene piece;
    std::unique_ptr<Node> ramp(named("Ramp"));
    ASSERT_EQ(piece.pack(ramp.get()), OK);
    // A real file beside the registered code_piece, so the listing has to merge both sources.
    put("Module/ramp_long.scn", piece.encode());

    // The scene made in code is listed with the .scn extension, just like the file. The comparison
    // covers the order as well as the names.
    EXPECT_EQ(list_resource_folder("Module"),
              (std::vector<std::string>{"code_piece.scn", "ramp_long.scn"}));
    EXPECT_TRUE(resource_exists("Module/code_piece"));
    EXPECT_TRUE(resource_exists("Module/code_piece.scn"));
    EXPECT_TRUE(loader().exists("Module/code_piece"));
    // Only the folder's own resources: sub-folders and other folders stay out.
    loader().register_scene("Module/Special/cannon", [] { return named("Cannon"); });
    // Still two entries, because Special/cannon lies one level deeper and belongs only to the
    // listing of its own folder.
    EXPECT_EQ(list_resource_folder("Module").size(), 2u);
    EXPECT_EQ(list_resource_folder("Module/Special"), (std::vector<std::string>{"cannon.scn"}));
    // Removed by hand, since TearDown only knows the two scenes from SetUp. The sub-folder was
    // never made on disk, so its listing becomes empty with it.
    loader().unregister_scene("Module/Special/cannon");
    EXPECT_TRUE(list_resource_folder("Module/Special").empty());
    EXPECT_FALSE(resource_exists("Module/Special/cannon"));
    // Code resources have no bytes to read.
    EXPECT_FALSE(read_resource("Module/code_piece").has_value());
}

TEST_F(ResourcePathsTest, TwoCandidatesForOnePathAreRefused) {
    put("Menu/Assets/badge.png", Image(2, 2, 0xffffffff).encode_png());
    // Not a valid picture, which does not matter: the short name is refused because two files
    // match it, whatever they contain.
    put("Menu/Assets/badge.jpg", "not looked at");
    Error error = OK;
    EXPECT_FALSE(loader().load("Menu/Assets/badge", CacheMode::REUSE, &error));
    EXPECT_EQ(error, ERR_INVALID_DATA);
    // The log must name both files, so that whoever reads it can see which two clash.
    EXPECT_TRUE(logged(LogLevel::Error, "badge.jpg"));
    EXPECT_TRUE(logged(LogLevel::Error, "badge.png"));
    EXPECT_FALSE(loader().exists("Menu/Assets/badge"));
    // The full names still load.
    EXPECT_TRUE(loader().load("Menu/Assets/badge.png").get<Texture>());
    // A file beside a scene made in code under the same name clashes as well.
    put("Menu/test_page.scn", "VSCN");
    // IGNORE keeps a copy already in the cache from answering, so the path has to be resolved
    // again.
    EXPECT_FALSE(loader().load_scene("Menu/test_page", CacheMode::IGNORE, &error));
    EXPECT_EQ(error, ERR_INVALID_DATA);
}

TEST_F(ResourcePathsTest, MaterialsLoadFromTheirTextForm) {
    // The texture is named without its extension and so takes the same short-path lookup as a
    // direct load. The check on path_of below expects the full .png path.
    put("Material/Wood/oak.material", R"({
        "class": "StandardMaterial",
        "albedo_color": "#bf8550",
        "albedo_texture": "Menu/Assets/menu_oak_sky",
        "roughness": 0.8,
        "uv1_scale": [2, 2, 1],
        "unshaded": false
    })");
    // Both uniforms have defaults of 1, so the 2.5 and the orange read back later can only come
    // from the material.
    put("Material/Shaders/glow.shader",
        "uniform vec4 glow_color = vec4(1.0);\nuniform float strength = 1.0;\n"
        "void fragment() { ALBEDO = glow_color.rgb * strength; }");
    // The parameters deliberately stand before the shader in this text.
    put("Material/Glow/portal.material", R"({
        "class": "ShaderMaterial",
        "shader_parameters": {"glow_color": [1.0, 0.5, 0.0, 1.0], "strength": 2.5},
        "shader": "Material/Shaders/glow"
    })");

    auto oak = loader().load("Material/Wood/oak").get<StandardMaterial>();
    ASSERT_TRUE(oak);
    // Each pair of hex digits is one channel divided by 255: bf is 191, or about 0.749, 85 is 133,
    // or about 0.522, and 50 is 80, or about 0.314. With no fourth pair, alpha is 1.
    EXPECT_TRUE(
        oak->albedo_color.is_equal_approx(Color(0xbf / 255.0f, 0x85 / 255.0f, 0x50 / 255.0f, 1)));
    EXPECT_FLOAT_EQ(oak->roughness, 0.8f);
    EXPECT_EQ(oak->uv1_scale, Vector3(2, 2, 1));
    ASSERT_TRUE(oak->albedo_texture);
    EXPECT_EQ(loader().path_of(ResourceRef(oak->albedo_texture)),
              "assets://Menu/Assets/menu_oak_sky.png");

    auto glow = loader().load("Material/Glow/portal").get<ShaderMaterial>();
    ASSERT_TRUE(glow);
    ASSERT_TRUE(glow->get_shader());
    // The shader is set before its parameters, whatever the order in the text.
    EXPECT_TRUE(std::get<Color>(glow->get_shader_parameter("glow_color"))
                    .is_equal_approx(Color(1, 0.5f, 0, 1)));
    EXPECT_FLOAT_EQ(std::get<float>(glow->get_shader_parameter("strength")), 2.5f);

    // The message is only a part of the expected log line.
    struct Bad {
        const char *text;
        const char *message;
    };
    // A misspelt property, a value of the wrong type and a colour with only two numbers are all
    // refused, not skipped. A texture that cannot be found fails the whole material.
    const Bad bad[] = {
        {"not json", "not a JSON object"},
        {R"({"albedo_color": [1, 1, 1]})", "names no class"},
        {R"({"class": "Texture"})", "not a material class"},
        {R"({"class": "StandardMaterial", "roughnes": 0.5})", "has no property roughnes"},
        {R"({"class": "StandardMaterial", "roughness": "rough"})", "roughness holds a value"},
        {R"({"class": "StandardMaterial", "albedo_color": [1, 1]})", "albedo_color holds a value"},
        {R"({"class": "StandardMaterial", "albedo_texture": "Menu/none"})", "cannot be loaded"},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.text);
        // Without this a message logged for an earlier case could satisfy the check for the
        // current one.
        clear_logs();
        put("Material/Wood/bad.material", b.text);
        Error error = OK;
        // Every round rewrites the same file, so the cache is bypassed to make sure the new text
        // is read.
        EXPECT_FALSE(loader().load("Material/Wood/bad", CacheMode::IGNORE, &error));
        // All cases share one error code, even the missing texture, so only the message tells them
        // apart.
        EXPECT_EQ(error, ERR_PARSE_ERROR);
        EXPECT_TRUE(logged(LogLevel::Error, b.message));
    }
}

}  // namespace
