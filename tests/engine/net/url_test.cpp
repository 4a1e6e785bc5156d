/*
 * Checks Url::parse and percent_encode against tables of literal input. Accepted addresses are
 * compared part by part, and refused ones must yield an empty result.
 */
#include "engine/net/url.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Url, ParsesTheParts) {
    struct Case {
        const char *text;
        const char *scheme, *host;
        int port;
        const char *path, *query;
    };
    // Together the rows cover lowered scheme and host, the default port 443, an empty path read as
    // "/", a dropped fragment and IPv6 brackets that are not part of the host.
    for (auto c : std::initializer_list<Case>{
             {"https://Sky.Example.com/levels/7?x=1#top", "https", "sky.example.com", 443,
              "/levels/7", "x=1"},
             {"HTTP://127.0.0.1:8080", "http", "127.0.0.1", 8080, "/", ""},
             {"http://[::1]:9000/a", "http", "::1", 9000, "/a", ""},
             {"https://host?only=query", "https", "host", 443, "/", "only=query"},
         }) {
        auto url = Url::parse(c.text);
        // Stops here on a failed parse, since the lines below dereference the result.
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->query, c.query);
    }
    EXPECT_TRUE(Url::parse("http://localhost:1/")->is_loopback());
    EXPECT_FALSE(Url::parse("https://example.com/")->is_loopback());
}

TEST(Url, RefusesWhatIsNotAPlainAddress) {
    for (const char *text :
         {"", "example.com/x", "ftp://host/", "https://", "https:///path", "https://user@host/",
          "https://host:/", "https://host:99999/", "https://host:8a/", "https://ho st/",
          "https://host/a b", "https://host\\evil/", "https://[zz]/", "https://host/\n"}) {
        EXPECT_FALSE(Url::parse(text)) << text;
    }
}

TEST(Url, PercentEncodesAllButUnreserved) {
    EXPECT_EQ(percent_encode("a-b_c.d~e"), "a-b_c.d~e");
    EXPECT_EQ(percent_encode("sky run/2?&="), "sky%20run%2F2%3F%26%3D");
    // Encoding works on bytes: one character of two UTF-8 bytes becomes two escapes, in upper-case
    // hex.
    EXPECT_EQ(percent_encode("\xc3\xa9"), "%C3%A9");
}

}  // namespace
}  // namespace engine
