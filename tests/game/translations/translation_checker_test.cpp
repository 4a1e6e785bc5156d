// The build refuses catalogs that break a form rule: run the checker on the committed catalogs
// and on copies with one entry broken in each of the ways the rules forbid.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path DATA = fs::path(VELMORA_SOURCE_DIR) / "src/game/translations/data";
const fs::path CHECKER = fs::path(VELMORA_SOURCE_DIR) / "tools/translations/check_translations.py";

// The status is what pclose returns, a wait status and not the bare exit code; 0 means the checker
// exited with 0. It stays -1 when no pipe could be opened.
struct CheckerRun {
    int status;
    std::string output;
};

CheckerRun run_checker(const fs::path &dir) {
    // The single quotes keep a path with blanks as one argument. Folding the error stream into the
    // pipe lets a complaint be found whichever stream the checker writes it to.
    std::string command =
        std::string(VELMORA_PYTHON) + " '" + CHECKER.string() + "' '" + dir.string() + "' 2>&1";
    CheckerRun run{-1, {}};
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    // Reads to the end before pclose, since a checker with much output would otherwise block on a
    // full pipe or be cut off. A short block is appended by its real length, and a read of 0 ends
    // the loop.
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        run.output.append(buffer.data(), n);
    run.status = pclose(pipe);
    return run;
}

// Binary mode keeps the bytes as they are, so replace() can match UTF-8 text exactly and write the
// rest back unchanged. A file that cannot be opened gives an empty string.
std::string read(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Owns a throwaway copy of the catalogs, removed with the object, so breaking an entry does not
// touch the committed files.
class BrokenCopy {
public:
    BrokenCopy() {
        // The process id keeps test processes running side by side apart, the counter the copies
        // within one process.
        _dir = fs::temp_directory_path() /
               ("velmora-checker-" + std::to_string(::getpid()) + "-" + std::to_string(_counter++));
        // A killed run may have left a folder of the same name, and fs::copy without options
        // reports an error for files that already exist.
        fs::remove_all(_dir);
        fs::copy(DATA, _dir);
    }
    ~BrokenCopy() { fs::remove_all(_dir); }
    const fs::path &dir() const { return _dir; }
    // Replaces the first occurrence of `from` in the locale's catalog, or in the key template
    // when `code` is "keys".
    bool replace(const std::string &code, const std::string &from, const std::string &to) {
        fs::path p = _dir / (code == "keys" ? std::string("keys.pot") : code + ".po");
        std::string text = read(p);
        auto at = text.find(from);
        // False tells the caller that nothing was broken; the file is left as it was.
        if (at == std::string::npos) return false;
        text.replace(at, from.size(), to);
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the checker starts.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
        return true;
    }

private:
    static inline int _counter = 0;
    fs::path _dir;
};

TEST(TranslationChecker, AcceptsTheCommittedCatalogs) {
    CheckerRun run = run_checker(DATA);
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(TranslationChecker, RefusesACatalogWithOneBrokenEntry) {
    struct Case {
        const char *rule;
        const char *code;
        const char *from;
        const char *to;
        const char *complaint;
    };
    // Each row breaks one passage and names a piece of the complaint expected for it. The first
    // drops %d from the Russian text while its key keeps the placeholder; the missing entry row
    // replaces a whole entry with nothing. The text to replace has to match the catalog byte for
    // byte, so rewording that entry means updating its row.
    for (const Case &c : std::initializer_list<Case>{
             {"placeholder parity", "ru", "msgstr \"ВЕРНУТЬ ЖИЗНИ: %d\"",
              "msgstr \"ВЕРНУТЬ ЖИЗНИ\"", "placeholders"},
             {"extra placeholder", "es", "msgstr \"VER UN VÍDEO\"", "msgstr \"VER %s VÍDEO\"",
              "placeholders"},
             {"capitals", "it", "msgstr \"GUARDA UN VIDEO\"", "msgstr \"Guarda un video\"",
              "capitals"},
             {"German exception", "de", "msgstr \"Datenlöschung beantragen\"",
              "msgstr \"DATENLÖSCHUNG BEANTRAGEN\"", "ordinary case"},
             {"Traditional Chinese colon", "zh_TW", "經驗證的刪除要求：",
              "經驗證的刪除要求:", "must end"},
             {"ellipsis", "es", "ENVIANDO DENUNCIA…", "ENVIANDO DENUNCIA...", "ellipsis"},
             {"Latin names", "ja",
              "このレベルに投票するには Google Play Games に接続してください。",
              "このレベルに投票するには グーグル に接続してください。", "Google Play Games"},
             {"support address", "ko", "privacy@velmora.games 주소로", "주소로", "support address"},
             {"French apostrophe", "fr", "Aucun téléchargement pour l’instant.",
              "Aucun téléchargement pour l'instant.", "apostrophe"},
             {"French colon spacing", "fr", "Code : %s", "Code: %s", "space"},
             {"French service name", "fr", "Connectez Google Play Jeux pour voter",
              "Connectez Google Play Games pour voter", "Google Play Jeux"},
             {"restore hint names the caption", "de", "Öffne AUSGEBLENDET in Community",
              "Öffne VERSTECKT in Community", "filter button"},
             {"line break", "sv", "msgstr \"Inga nedladdningar än.\"",
              "msgstr \"Inga\\nnedladdningar än.\"", "line break"},
             {"leading blank", "nb", "msgstr \"Ingen nedlastinger ennå.\"",
              "msgstr \" Ingen nedlastinger ennå.\"", "blank"},
             {"missing entry", "pl",
              "msgid \"Nothing here yet.\"\nmsgstr \"Na razie nic tu nie ma.\"\n", "", "missing"},
             {"entry outside its group", "af", "msgid \"Change language\"",
              "msgid \"WATCH A VIDEO\"\nmsgstr \"KYK NA 'N VIDEO\"\n\nmsgid \"Change language\"",
              "not a key of this locale"},
             {"markup", "sv", "msgstr \"Inga nedladdningar än.\"",
              "msgstr \"<b>Inga</b> nedladdningar än.\"", "markup"},
             {"percent escape", "es", "msgstr \"VER UN VÍDEO\"", "msgstr \"VER UN VÍDEO 100%%\"",
              "stray percent"},
             {"sentence case", "fr", "msgstr \"Changer de langue\"", "msgstr \"Changer De Langue\"",
              "sentence case"},
             {"French ellipsis only where the key has one", "fr",
              "msgstr \"Votre temps mondial est publié.\"",
              "msgstr \"Votre temps mondial est publié…\"", "ellipsis"},
             {"French quoted caption", "fr", "Choisissez TÉLÉCHARGER.", "Choisissez Télécharger.",
              "stay in capitals"},
             {"French HIDDEN in the hint", "fr", "Ouvrez MASQUÉS dans", "Ouvrez CACHÉS dans",
              "HIDDEN reads as"},
             {"French menu arrows", "fr", "Essayez Paramètres Android → Google → Play Jeux.",
              "Essayez Paramètres Android → Google →Play Jeux.", "between its steps"},
             {"French familiar elision", "fr",
              "Google Play Jeux n’a pas pu confirmer le compte de cette partie.",
              "Google Play Jeux ne t’a pas confirmé le compte de cette partie.", "formally"},
             {"key placeholder", "keys", "msgid \"Load attempts: %d\"",
              "msgid \"Load attempts: %5d\"", "only %d and %s"},
             {"key facts", "keys", "msgid \"Velmora keeps your settings,",
              "msgid \"The game keeps your settings,", "name Velmora, not 5"},
         }) {
        // A fresh copy for each row, so one row's break cannot cause the next row's complaint.
        BrokenCopy copy;
        // Without this stop, a passage no longer in the catalog would send an unbroken copy to the
        // checker.
        ASSERT_TRUE(copy.replace(c.code, c.from, c.to)) << c.rule;
        CheckerRun run = run_checker(copy.dir());
        EXPECT_NE(run.status, 0) << c.rule;
        // A nonzero status alone could come from other failures, such as a missing interpreter;
        // the complaint ties the refusal to the intended rule.
        EXPECT_NE(run.output.find(c.complaint), std::string::npos) << c.rule << ":\n" << run.output;
    }
}

}  // namespace
