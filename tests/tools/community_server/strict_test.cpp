// The strict configuration: HTTPS only, verified sessions only, no fixture and no control.
#include "server_fixture.h"

#include <curl/curl.h>
#include <microhttpd.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <filesystem>

namespace community_server_test {
namespace {

namespace fs = std::filesystem;

// A self-signed certificate for 127.0.0.1, written as PEM files.
bool write_certificate(const fs::path &certificate, const fs::path &key) {
    EVP_PKEY *pkey = EVP_RSA_gen(2048);
    X509 *x509 = X509_new();
    // EVP_RSA_gen and X509_new return null on failure, and the test asserts on the result before
    // it configures TLS.
    if (!pkey || !x509) return false;
    X509_set_version(x509, 2);  // v3: the address is an extension
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    // Valid from a minute ago until an hour from now, so a small difference between clocks does
    // not make it "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(x509), -60);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_set_pubkey(x509, pkey);
    X509_NAME *name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which together with signing by its own key lets the
    // client load this very file as its CA.
    X509_set_issuer_name(x509, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
    // For a numeric host, TLS clients look for an IP entry among the alternative names, so the
    // common name alone would not do.
    X509_EXTENSION *san =
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(x509, san, -1);
    X509_EXTENSION_free(san);
    // The signature covers the fields set above, so it has to come after the last of them.
    X509_sign(x509, pkey, EVP_sha256());
    FILE *out = std::fopen(certificate.c_str(), "wb");
    PEM_write_X509(out, x509);
    std::fclose(out);
    out = std::fopen(key.c_str(), "wb");
    // No cipher is given, so the key is written unencrypted and can be loaded without a
    // passphrase.
    PEM_write_PrivateKey(out, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    X509_free(x509);
    EVP_PKEY_free(pkey);
    return true;
}

struct TlsReply {
    int status = 0;
    std::string body;
};

// Certificate and host checks stay at libcurl's defaults, which are on, so a non-zero status also
// shows that the certificate was accepted through `ca`. A failed handshake or transfer leaves the
// status at 0.
TlsReply https_request(const std::string &url, const std::string &ca, const std::string &method,
                       const std::string &body, const std::vector<std::string> &headers) {
    TlsReply reply;
    CURL *curl = curl_easy_init();
    curl_slist *list = nullptr;
    for (const auto &header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // Without an explicit size curl measures the body up to its first NUL, which suits the JSON
    // text sent here.
    if (method == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // The unary plus turns the lambda into a plain function pointer; a closure object cannot go
    // through curl's variadic call.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char *data, size_t size, size_t count, void *out) {
            static_cast<std::string *>(out)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    if (curl_easy_perform(curl) == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        reply.status = static_cast<int>(status);
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return reply;
}

// SetUp has already started a server with the default configuration; the start below replaces it
// with the strict one.
TEST_F(ServerTest, StrictServesVerifiedSessionsOverHttpsOnly) {
    if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES)
        GTEST_SKIP() << "libmicrohttpd without TLS";
    // The process id keeps test processes running side by side out of each other's folders.
    const fs::path folder = fs::path(::testing::TempDir()) / ("strict_" + std::to_string(getpid()));
    fs::create_directories(folder);
    ASSERT_TRUE(write_certificate(folder / "cert.pem", folder / "key.pem"));
    community_server::ServerConfig config = test_config(community_server::SignInMode::Verified);
    config.mode = community_server::ServerMode::Strict;
    config.bind_address = "127.0.0.1";
    config.tls_certificate_path = (folder / "cert.pem").string();
    config.tls_key_path = (folder / "key.pem").string();
    // A token is configured and later sent correctly, so the 404 on the control path comes from
    // the mode and not from a missing or wrong token.
    config.control_token = "never-used";
    start(config);
    ASSERT_TRUE(server().base_url().starts_with("https://127.0.0.1:"));
    const std::string ca = (folder / "cert.pem").string();
    const std::vector<std::string> json = {"Content-Type: application/json"};

    EXPECT_EQ(https_request(url("/auth/config"), ca, "GET", "", {}).status, 200);
    // The address is spelled out because url() would give the https one. A TLS port returns no
    // valid HTTP answer to plain text, so http_request reports 0.
    EXPECT_EQ(
        http_request("http://127.0.0.1:" + std::to_string(server().port()) + "/auth/config", "GET")
            .status,
        0)
        << "plain HTTP is not spoken";
    TlsReply missing = https_request(url("/levels/title-availability"), ca, "POST",
                                     R"({"title":"Sky Road"})", json);
    EXPECT_EQ(missing.status, 401) << "no fixture player";
    // sign_in cannot be used here: it goes through http_request, which has no way to name the CA
    // file. The code itself is made as usual.
    TlsReply session =
        https_request(url("/auth/play-games"), ca, "POST",
                      engine::canonical_json({{"code", code_for("g-strict", "Strict")}}), json);
    // Fatal, because the token is read from this body next.
    ASSERT_EQ(session.status, 200) << session.body;
    const std::string token = engine::parse_json(session.body).value["token"];
    std::vector<std::string> authorised = json;
    authorised.push_back("Authorization: Bearer " + token);
    EXPECT_EQ(https_request(url("/levels/title-availability"), ca, "POST",
                            R"({"title":"Sky Road"})", authorised)
                  .status,
              200);
    std::vector<std::string> control = json;
    control.push_back("X-Control-Token: never-used");
    EXPECT_EQ(https_request(url("/_control/requests"), ca, "GET", "", control).status, 404);
    EXPECT_EQ(https_request(url("/auth/play-games-profile"), ca, "POST",
                            R"({"display_name":"P","player_id":"p"})", json)
                  .status,
              403);
    // Stopped before the certificate and key files it was configured with are deleted.
    server().stop();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace community_server_test
