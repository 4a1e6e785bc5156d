/*
 * Checks a text format of sections and key=value lines from both ends: how values are written,
 * which texts are accepted, and what remains in memory and on disk after a failure. Several tests
 * send a config through encode_to_text and parse, or through save and load, and compare the result
 * with the original. Those that need the disk work in a TempFolder, and IoFaults makes a chosen
 * read or rename fail, with a reset before the file work that should succeed again.
 */
#include "engine/io/config_file.h"

#include "engine/io/file_system.h"
#include "engine/io/io_faults.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace engine;

// Builds one config with the kinds of value the format stores, leaning towards those that are hard
// to write: extreme numbers, escapes, empty containers and nesting.
ConfigFile every_type() {
    ConfigFile config;
    config.set_value("values", "flag", true);
    config.set_value("values", "off", false);
    config.set_value("values", "int", 3);
    // The same number as the int above. The text has to keep them apart, as 3.0 against 3.
    config.set_value("values", "real", 3.0);
    // The lowest int64, written as a subtraction because 9223372036854775808 is already too large
    // for the type before the minus sign applies.
    config.set_value("values", "negative", std::int64_t(-9223372036854775807LL - 1));
    config.set_value("values", "tiny", 1e-7);
    // Has no exact decimal form, so it needs enough digits to read back as the same double.
    config.set_value("values", "third", 1.0 / 3.0);
    config.set_value("values", "infinite", -std::numeric_limits<double>::infinity());
    config.set_value("values", "text", "Caf\xC3\xA9 \"quoted\"\n\ttab \\ end");
    config.set_value("values", "empty", "");
    config.set_value("values", "none", Variant());
    config.set_value("values", "anchor", Vector2(0.835f, 0.765f));
    config.set_value("values", "point", Vector3(1.0f, -2.5f, 1e-3f));
    config.set_value("values", "accent", Color(0.254902f, 0.913725f, 1.0f, 1.0f));
    config.set_value("values", "pose", Transform3D(Basis(), Vector3(4.0f, 5.0f, 6.0f)));
    config.set_value("values", "list",
                     VariantArray{1, 2.0, "three", VariantArray{}, Vector2(1, 2)});
    // Dictionary keys may be ints as well as strings, and both kinds have to survive in one
    // dictionary.
    config.set_value(
        "values", "map",
        VariantDictionary{{"jump", 32},
                          {"left", VariantArray{65, 4194319}},
                          {"nested", VariantDictionary{{"a", VariantArray{VariantDictionary{}}}}},
                          {7, "int key"}});
    // The parser refuses a bare section name with a space, and a bare equals sign would end the
    // key early, so both names have to be written in quotes.
    config.set_value("second section", "key with = sign", 1);
    return config;
}

TEST(ConfigFile, EveryValueTypeRoundTripsByteForByte) {
    const ConfigFile config = every_type();
    const std::string text = config.encode_to_text();
    ConfigFile back;
    ASSERT_EQ(back.parse(text), OK) << text;
    // Equal text shows that a second save would change nothing. The loop below compares the values
    // as well, which also catches one that changed but happens to print alike.
    EXPECT_EQ(back.encode_to_text(), text);
    for (const std::string &key : config.get_section_keys("values"))
        EXPECT_EQ(back.get_value("values", key), config.get_value("values", key)) << key;
    EXPECT_EQ(back.get_value("second section", "key with = sign"), Variant(1));
}

TEST(ConfigFile, WritesTheDocumentedSyntax) {
    ConfigFile config;
    config.set_value("audio", "music_enabled", true);
    config.set_value("audio", "music_volume", 0.68);
    config.set_value("touch", "layout_version", 6);
    config.set_value("touch", "scale", 1.0);
    // The components are floats and are written with the few digits a float needs, 0.835, not the
    // longer expansion the same value has as a double.
    config.set_value("touch", "move_anchor", Vector2(0.835f, 0.765f));
    // Given as left, jump but written as jump, left: dictionary entries come out in key order,
    // unlike sections and their keys, which keep the order in which they were set.
    config.set_value("input", "keyboard_bindings",
                     VariantDictionary{{"left", VariantArray{65, 4194319}}, {"jump", 32}});
    config.set_value("interface", "language", "fr");
    EXPECT_EQ(config.encode_to_text(),
              "[audio]\n"
              "music_enabled=true\n"
              "music_volume=0.68\n"
              "\n"
              "[touch]\n"
              "layout_version=6\n"
              "scale=1.0\n"
              "move_anchor=Vector2(0.835, 0.765)\n"
              "\n"
              "[input]\n"
              "keyboard_bindings={\"jump\": 32, \"left\": [65, 4194319]}\n"
              "\n"
              "[interface]\n"
              "language=\"fr\"\n");
}

TEST(ConfigFile, IntsAndRealsStayApartThroughSaveAndLoad) {
    TempFolder folder;
    ConfigFile config;
    config.set_value("s", "int", 3);
    config.set_value("s", "real", 3.0);
    // Needs more than 32 bits, so it would show a reader or writer that goes through a plain int.
    config.set_value("s", "big", std::int64_t(999999999999));
    ASSERT_EQ(config.save(folder.file("a.cfg")), OK);
    ConfigFile back;
    ASSERT_EQ(back.load(folder.file("a.cfg")), OK);
    EXPECT_EQ(back.get_value("s", "int").type(), Variant::Type::INT);
    EXPECT_EQ(back.get_value("s", "real").type(), Variant::Type::REAL);
    EXPECT_EQ(back.get_value("s", "big").as_int(), 999999999999);
    // Equality takes the type into account: 3 and 3.0 are different values.
    EXPECT_NE(back.get_value("s", "int"), back.get_value("s", "real"));
}

TEST(ConfigFile, KeepsSectionsAndKeysInWrittenOrder) {
    ConfigFile config;
    config.set_value("zeta", "b", 1);
    config.set_value("alpha", "z", 1);
    // Coming back to zeta after alpha extends the existing section and does not open a second one.
    config.set_value("zeta", "a", 2);
    config.set_value("zeta", "b", 3);  // replaced in place
    EXPECT_EQ(config.get_sections(), (std::vector<std::string>{"zeta", "alpha"}));
    EXPECT_EQ(config.get_section_keys("zeta"), (std::vector<std::string>{"b", "a"}));
    ConfigFile back;
    ASSERT_EQ(back.parse(config.encode_to_text()), OK);
    EXPECT_EQ(back.get_sections(), config.get_sections());
    EXPECT_EQ(back.get_section_keys("zeta"), config.get_section_keys("zeta"));
    EXPECT_EQ(back.get_value("zeta", "b"), Variant(3));
    config.erase_section_key("zeta", "b");
    config.erase_section("alpha");
    EXPECT_EQ(config.get_sections(), std::vector<std::string>{"zeta"});
    EXPECT_FALSE(config.has_section_key("zeta", "b"));
    // The third argument is what comes back when the key is absent.
    EXPECT_EQ(config.get_value("zeta", "missing", 5), Variant(5));
}

TEST(ConfigFile, ReadsHandWrittenFiles) {
    // Gathers what people and editors leave in such files: a byte order mark, mixed CRLF and LF
    // endings, both comment signs, indentation, a value that runs over two lines and a section
    // opened twice.
    const char *text =
        "\xEF\xBB\xBF; a comment\r\n"
        "[cadence]\r\n"
        "  state = {\"completions\": 2,\r\n"
        "           \"impressions\": [12.5, 40.0] }  # trailing comment\r\n"
        "\n"
        "[\"quoted section\"]\n"
        "\"a key\"=-0.5e1\n"
        "[cadence]\n"
        "extra=Color(1, 0.5, 0, 1)\n";
    ConfigFile config;
    ASSERT_EQ(config.parse(text), OK);
    // The second [cadence] is merged into the first, so the name is listed once and extra ends up
    // beside state.
    EXPECT_EQ(config.get_sections(), (std::vector<std::string>{"cadence", "quoted section"}));
    const VariantDictionary state = config.get_value("cadence", "state").as_dictionary();
    EXPECT_EQ(state.at("completions"), Variant(2));
    EXPECT_EQ(state.at("impressions"), Variant(VariantArray{12.5, 40.0}));
    EXPECT_EQ(config.get_value("quoted section", "a key"), Variant(-5.0));
    EXPECT_EQ(config.get_value("cadence", "extra"), Variant(Color(1, 0.5f, 0, 1)));
}

TEST(ConfigFile, DamagedTextsFailWholeAndLeaveNothingBehind) {
    for (const char *text : {
             "key=1\n",     // before any section
             "[s]\nkey\n",  // no value
             "[s]\nkey=\n",
             "[s]\nkey=1 2\n",
             "[s]\nkey=\"open\n",
             "[s]\nkey=[1, 2\n",
             "[s]\nkey={\"a\" 1}\n",
             "[s]\nkey=Vector2(1)\n",
             "[s]\nkey=Vector2(1, \"x\")\n",
             "[s]\nkey=9223372036854775808\n",  // past int64: not silently a real
             "[s]\nkey=1.\n",
             "[s]\nkey=.5\n",
             "[s]\nkey=yes\n",
             "[s\nkey=1\n",
             "[a b]\nkey=1\n",
             "[s]\nbad key=1\n",
         }) {
        ConfigFile config;
        // Set beforehand to show that a failed parse drops the old content too, not just what it
        // had read so far.
        config.set_value("old", "k", 1);
        EXPECT_EQ(config.parse(text), ERR_PARSE_ERROR) << text;
        EXPECT_TRUE(config.get_sections().empty()) << text;
    }
    // The 200 brackets are balanced and would be a valid nested array but for their depth, so the
    // error shows a limit on nesting.
    const std::string deep = "[s]\nk=" + std::string(200, '[') + std::string(200, ']') + "\n";
    ConfigFile config;
    EXPECT_EQ(config.parse(deep), ERR_PARSE_ERROR);
}

TEST(ConfigFile, LoadTellsMissingFromUnreadable) {
    TempFolder folder;
    ConfigFile config;
    EXPECT_EQ(config.load(folder.file("none.cfg")), ERR_FILE_NOT_FOUND);
    // Looks like a write cut off inside a number. Reading 0. as 0 would hide the damage, so it is
    // an error.
    TempFolder::write(folder.file("torn.cfg"), "[audio]\nmusic_volume=0.");
    EXPECT_EQ(config.load(folder.file("torn.cfg")), ERR_PARSE_ERROR);
    EXPECT_EQ(config.load(folder.path()), ERR_FILE_CANT_OPEN);  // a folder
    TempFolder::write(folder.file("ok.cfg"), "[a]\nb=1\n");
    // Makes the first read fail on a file that exists and opens, which has to give a different
    // error from a missing file or a folder.
    IoFaults::fail_nth(IoFaults::Operation::Read, 1);
    EXPECT_EQ(config.load(folder.file("ok.cfg")), ERR_FILE_CANT_READ);
    IoFaults::reset();
    EXPECT_EQ(config.load(folder.file("ok.cfg")), OK);
    TempFolder::write(folder.file("empty.cfg"), "");
    // An empty file is a valid config without sections, and loading it replaces what ok.cfg had
    // left in this object.
    EXPECT_EQ(config.load(folder.file("empty.cfg")), OK);
    EXPECT_TRUE(config.get_sections().empty());
}

TEST(ConfigFile, SaveIsAtomicAndNamesItsError) {
    TempFolder folder;
    const std::string path = folder.file("game_settings.cfg");
    ConfigFile old_config;
    old_config.set_value("audio", "music_volume", 0.5);
    ASSERT_EQ(old_config.save(path), OK);

    ConfigFile next = every_type();
    // Fails the step that would put the finished temporary file in place of the old one, the last
    // moment at which the old settings could be lost.
    IoFaults::fail_nth(IoFaults::Operation::Rename, 1);
    const Error error = next.save(path);
    // Reset before the checks, since the ASSERT below leaves the test early when it fails and
    // would otherwise leave the fault set for later tests.
    IoFaults::reset();
    EXPECT_EQ(error, ERR_FILE_CANT_WRITE);
    EXPECT_STREQ(error_name(error), "ERR_FILE_CANT_WRITE");
    ConfigFile back;
    ASSERT_EQ(back.load(path), OK);
    EXPECT_EQ(back.encode_to_text(), old_config.encode_to_text());
    // The failed save must also clear away its temporary file.
    EXPECT_EQ(list_files(folder.path()), std::vector<std::string>{"game_settings.cfg"});

    // The second argument names the temporary file, which must be gone after a successful save.
    EXPECT_EQ(next.save(folder.file("records.cfg"), folder.file("records.cfg.tmp")), OK);
    EXPECT_EQ(list_files(folder.path()),
              (std::vector<std::string>{"game_settings.cfg", "records.cfg"}));
    // The folder does not exist and save does not create it.
    EXPECT_STREQ(error_name(next.save(folder.file("no/such.cfg"))), "ERR_FILE_NOT_FOUND");
}

TEST(ConfigFile, SingleValuesParseAndRefuseTrailingText) {
    Variant value;
    ASSERT_EQ(ConfigFile::parse_value(" [1, {\"a\": nan}] ", value), OK);
    // Needs isnan, because a NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(value.as_array()[1].as_dictionary().at("a").as_real()));
    // A valid value followed by more text is an error; the first value is not taken on its own.
    EXPECT_EQ(ConfigFile::parse_value("1 1", value), ERR_PARSE_ERROR);
    EXPECT_EQ(ConfigFile::encode_value(Variant(std::nan(""))), "nan");
    // Written without .0, as the exponent already marks the number as a real.
    EXPECT_EQ(ConfigFile::encode_value(Variant(1e22)), "1e+22");
}

}  // namespace
