/*
 * Checks the hashing, text encoding and random byte helpers against fixed answers and against each
 * other. Known vectors pin sha256_hex and the Base64 functions first; the streaming Sha256 object
 * and the file digest must then agree with those results. Decoders report bad input as an empty
 * optional, so refusals are compared with std::nullopt. The random tests lean on the hex functions
 * to check length, alphabet and letter case.
 */
#include "engine/io/base64.h"
#include "engine/io/hex.h"
#include "engine/io/secure_random.h"
#include "engine/io/sha256.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace engine;

// Published vectors (FIPS 180-2 examples).
TEST(Sha256, MatchesPublishedVectors) {
    struct Case {
        std::string bytes;
        const char *hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case &c : cases) EXPECT_EQ(sha256_hex(c.bytes), c.hex) << c.bytes.size();
}

TEST(Sha256, StreamedFileAndPiecewiseUpdatesGiveTheSameDigest) {
    TempFolder folder;
    const std::string million(1000000, 'a');
    TempFolder::write(folder.file("a.bin"), million);
    EXPECT_EQ(sha256_file_hex(folder.file("a.bin")),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(sha256_file_hex(folder.file("missing.bin")), std::nullopt);

    Sha256 digest;
    // 1000000 is 1001 * 999 + 1, so the last piece holds a single byte. 999 is no multiple of
    // SHA-256's 64-byte block, so pieces end in the middle of blocks and the digest must carry the
    // rest over.
    for (std::size_t i = 0; i < million.size(); i += 999)
        digest.update(std::string_view(million).substr(i, 999));
    EXPECT_EQ(digest.finish_hex(), sha256_hex(million));
    digest.update("abc");  // a spent digest starts afresh
    EXPECT_EQ(digest.finish_hex(), sha256_hex("abc"));
}

// RFC 4648 section 10 vectors.
TEST(Base64, MatchesPublishedVectorsBothWays) {
    struct Case {
        const char *bytes;
        const char *text;
    };
    const Case cases[] = {{"", ""},
                          {"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"}};
    for (const Case &c : cases) {
        EXPECT_EQ(base64_encode(c.bytes), c.text);
        EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
    }
    // Built byte by byte because the text contains a zero byte, which would end a plain C string.
    const std::string all_bytes = [] {
        std::string s;
        for (int i = 0; i < 256; ++i) s += char(i);
        return s;
    }();
    EXPECT_EQ(base64_decode(base64_encode(all_bytes)), all_bytes);
    // FB FF splits into the six-bit groups 62, 63 and 60, giving '+', '/' and '8', the two special
    // characters of the standard alphabet included.
    EXPECT_EQ(base64_encode("\xfb\xff"), "+/8=");
}

TEST(Base64, StrictDecodeRefusesWhatTheEncoderNeverWrites) {
    // "Zh==" and "Zm9=" have the right length and padding but leave nonzero unused bits: 'h' is 33
    // (100001), and its low four bits belong to no byte.
    for (const char *text : {"Zg=", "Zg", "Zg=a", "Z===", "====", "Zh==", "Zm9=", "Zm9v\n", "Zm 9v",
                             "=Zm9", "Zm=v", "Zg==Zg==", "Zm9v-_==", "Zm9v\xC3\xA9="}) {
        EXPECT_EQ(base64_decode(text), std::nullopt) << text;
    }
}

TEST(Hex, WritesLowerCaseAndReadsEitherCase) {
    // The explicit length 4 keeps the leading zero byte, at which a C string would stop.
    EXPECT_EQ(hex_encode(std::string("\x00\xab\xff\x10", 4)), "00abff10");
    EXPECT_EQ(hex_decode("00ABff10"), std::string("\x00\xab\xff\x10", 4));
    EXPECT_EQ(hex_decode("abc"), std::nullopt);
    EXPECT_EQ(hex_decode("zz"), std::nullopt);
    EXPECT_TRUE(is_hex("09afAF"));
    EXPECT_FALSE(is_hex(""));
    EXPECT_FALSE(is_hex("0x12"));
}

TEST(SecureRandom, GivesTheAskedLengthAndDoesNotRepeat) {
    EXPECT_EQ(secure_random_bytes(0).size(), 0u);
    EXPECT_EQ(secure_random_bytes(64).size(), 64u);
    const std::string hex = secure_random_hex(21);
    EXPECT_EQ(hex.size(), 21u);
    EXPECT_TRUE(is_hex(hex));
    // hex_decode refuses an odd digit count, so 20 digits make the round trip and the 21st is
    // appended unchanged.
    EXPECT_EQ(hex, hex_encode(*hex_decode(hex.substr(0, 20))) + hex.substr(20));  // lower case
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) seen.insert(secure_random_hex(20));
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
