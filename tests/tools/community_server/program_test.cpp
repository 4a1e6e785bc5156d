// The community_server program as a local run starts it: it prints its address, seeds its
// levels once, keeps its data across restarts and offers control only behind its token.
#include "server_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace community_server_test {
namespace {

namespace fs = std::filesystem;

// One started program: its pid and the address of its first output line.
class Program {
public:
    // Starts the program with its output connected to a pipe and waits for one line. When that
    // line has another form, or none comes, the address stays empty, which the tests use as the
    // sign of a refused start.
    explicit Program(const std::vector<std::string> &arguments) {
        int out[2];
        if (pipe(out) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            // The child drops both original descriptors, so its standard output is the one write
            // end it keeps.
            close(out[0]);
            close(out[1]);
            std::vector<char *> argv;
            std::string program = COMMUNITY_SERVER_PROGRAM;
            argv.push_back(program.data());
            // execv wants writable char pointers, which the constant arguments cannot give. The
            // copies and the program name must outlive the call, because argv merely points into
            // them.
            std::vector<std::string> copies = arguments;
            for (auto &argument : copies) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached only if execv failed. _exit leaves at once, without running the exit
            // handlers or flushing the buffers that the child inherited from the test program.
            _exit(127);
        }
        // The parent must let go of its write end. Otherwise the read below would wait forever for
        // a program that exits without printing.
        close(out[1]);
        // Blocks until the program has written its first line (or exited).
        FILE *stream = fdopen(out[0], "r");
        char line[256] = {};
        if (stream && std::fgets(line, sizeof line, stream)) _first_line = line;
        if (stream) std::fclose(stream);
        const std::string prefix = "Listening on ";
        if (_first_line.starts_with(prefix)) {
            _address = _first_line.substr(prefix.size());
            // fgets keeps the line break, which would spoil every URL built from the address.
            while (!_address.empty() && (_address.back() == '\n' || _address.back() == '\r'))
                _address.pop_back();
        }
    }
    ~Program() { stop(); }
    // The exit status after SIGTERM.
    int stop() {
        // Makes a second call harmless, such as the destructor after an explicit stop. It also
        // matters that kill does not get -1, which would signal every process the user may signal.
        if (_pid <= 0) return -1;
        kill(_pid, SIGTERM);
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
        // A program killed by the signal itself did not exit normally and yields -1. A result of 0
        // therefore means that it handled SIGTERM and finished in order.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // For a program that is expected to end by itself. It sends no signal, so it blocks for as
    // long as the program runs. Clearing the pid leaves the destructor nothing to do.
    int wait_exit() {
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string &address() const { return _address; }

private:
    pid_t _pid = -1;
    std::string _first_line;
    std::string _address;
};

// Gives each test an empty folder with seeds, a token file and room for the database. The process
// id in its name keeps parallel runs apart.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / ("community_program_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "seed");
        write(folder / "seed" / "01.velmora",
              engine::canonical_json(publishable_level("Seeded One", "Velmora")));
        write(folder / "seed" / "01.jpg", jpeg_cover(100));
        write(folder / "seed" / "02.velmora",
              engine::canonical_json(publishable_level("Seeded Two", "Velmora")));
        // Text that does not parse, placed beside two good seeds: the program must still start and
        // offer the other two.
        write(folder / "seed" / "03.velmora", "{broken");
        // The file ends with a line break, but the tests send the token without one, so the break
        // must not count as part of it.
        write(folder / "token", "control-secret\n");
    }
    void TearDown() override { fs::remove_all(folder); }
    static void write(const fs::path &path, const std::string &bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Port 0 lets the system pick a free port, which is why the address has to be read from the
    // output. Repeated calls within one test name the same database file, so a second program
    // finds the first one's data.
    std::vector<std::string> local_arguments() {
        return {"--mode",
                "local",
                "--port",
                "0",
                "--db",
                (folder / "community.db").string(),
                "--seed",
                (folder / "seed").string(),
                "--control-token-file",
                (folder / "token").string()};
    }
    // Asks for everything on one page, sorted by title, so the order of the seeded levels is
    // known.
    static Json search(const std::string &base) {
        return http_request(base + "/levels/search", "POST",
                            R"({"page":1,"page_size":60,"search":"","sort":"title"})",
                            {"Content-Type: application/json"})
            .json();
    }
    fs::path folder;
};

TEST_F(ProgramTest, LocalRunSeedsOnceAndKeepsItsData) {
    std::string first_id;
    {
        Program program(local_arguments());
        ASSERT_TRUE(program.address().starts_with("http://127.0.0.1:")) << program.address();
        Json page = search(program.address());
        ASSERT_EQ(page["levels"].size(), 2u) << page;
        EXPECT_EQ(page["levels"][0]["title"], "Seeded One");
        first_id = page["levels"][0]["id"];
        EXPECT_EQ(http_request(program.address() + "/covers/" + first_id + ".jpg", "GET").body,
                  jpeg_cover(100));
        EXPECT_EQ(http_request(program.address() + "/auth/config", "GET").json()["required"],
                  false);
        // Stopping here checks the exit status and makes sure that the first program is gone
        // before the second one opens the same database.
        EXPECT_EQ(program.stop(), 0);
    }
    Program again(local_arguments());
    Json page = search(again.address());
    ASSERT_EQ(page["levels"].size(), 2u) << "seeds are not added twice";
    // The same id shows that the level came from the database and was not seeded afresh.
    EXPECT_EQ(page["levels"][0]["id"], first_id);
}

// Without a token, or with a wrong one, the control path answers 404 as if it did not exist. The
// same request with the right token seeds a level, and the later steps remove it, add a fault and
// read the request log.
TEST_F(ProgramTest, ControlNeedsItsToken) {
    Program program(local_arguments());
    const std::string seed_body =
        engine::canonical_json({{"level", publishable_level("Controlled")}, {"votes", 4}});
    const std::vector<std::string> json = {"Content-Type: application/json"};
    EXPECT_EQ(http_request(program.address() + "/_control/levels", "POST", seed_body, json).status,
              404);
    std::vector<std::string> wrong = json;
    wrong.push_back("X-Control-Token: guess");
    EXPECT_EQ(http_request(program.address() + "/_control/levels", "POST", seed_body, wrong).status,
              404);
    std::vector<std::string> right = json;
    right.push_back("X-Control-Token: control-secret");
    Reply seeded = http_request(program.address() + "/_control/levels", "POST", seed_body, right);
    ASSERT_EQ(seeded.status, 200) << seeded.body;
    const std::string id = seeded.json()["id"];
    EXPECT_EQ(http_request(program.address() + "/levels/" + id, "GET").json()["votes"], 4);
    Reply removed =
        http_request(program.address() + "/_control/levels/" + id + "/remove", "POST", "", right);
    EXPECT_EQ(removed.status, 200);
    EXPECT_EQ(http_request(program.address() + "/levels/" + id, "GET").status, 410);
    // The rule arrives as JSON over HTTP but works like the ones added in process: the next
    // request for that path gets the 503.
    Reply fault = http_request(program.address() + "/_control/faults", "POST",
                               R"({"path":"/auth/config","status":503,"times":1})", right);
    EXPECT_EQ(fault.status, 200);
    EXPECT_EQ(http_request(program.address() + "/auth/config", "GET").status, 503);
    Reply recorded = http_request(program.address() + "/_control/requests", "GET", "", right);
    ASSERT_EQ(recorded.status, 200);
    EXPECT_FALSE(recorded.json()["requests"].empty());
    // Earlier requests carried the token in a header, and it must not show up in the log that is
    // handed out.
    EXPECT_EQ(recorded.body.find("control-secret"), std::string::npos);
}

// Each row must end by itself, without an address. Known options in a refused combination exit
// with 1, an unknown option with 2.
TEST_F(ProgramTest, RefusesUnsafeStarts) {
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        int status;
    };
    for (const auto &c : std::initializer_list<Case>{
             {"local with device profile", {"--mode", "local", "--sign-in", "device_profile"}, 1},
             {"strict without TLS", {"--mode", "strict", "--bind", "127.0.0.1"}, 1},
             {"test on every address", {"--mode", "test", "--bind", "0.0.0.0"}, 1},
             {"unknown option", {"--frobnicate", "1"}, 2},
         }) {
        Program program(c.arguments);
        EXPECT_TRUE(program.address().empty()) << c.name;
        // No SIGTERM is sent here, because a signal could end the program before its own exit
        // status is known.
        EXPECT_EQ(program.wait_exit(), c.status) << c.name;
    }
}

}  // namespace
}  // namespace community_server_test
