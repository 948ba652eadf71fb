// Which HTTPS servers a request trusts: certificates made at run time, served by nginx on
// loopback, against the CA store (libcurl's default, or the one the environment names as the curl
// tool reads it) and the certificates a request adds to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "engine/net/WebRequest.h"
#include "fixtures/EngineFixture.h"
#include "fixtures/NginxServer.h"
#include "fixtures/TestCertificates.h"

using engine::WebRequest;
using engine::WebRequestResult;
using qztest::TestCertificate;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object (unset when `value` is empty), then puts
// back what was there.
class ScopedEnv {
 public:
  // The old value is copied because the pointer from getenv may become invalid once the variable
  // is changed.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value.empty()) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value.c_str(), 1);
    }
  }
  // Tells a variable that was unset from one that was set to an empty string, and restores each as
  // it was.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly over a newer value.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Kept as a pointer without a copy, so the name must outlive the object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

// Builds two private certificate authorities and five nginx servers, each with its own
// certificate. Servers under root A sit behind an intermediate, so a client that knows just the
// root depends on the server sending the chain. Every server is right or wrong in one particular
// way, so a refusal can be traced to a single cause.
class WebRequestTrustTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    // Skipped before anything is created, which leaves scratch_ empty for TearDown to notice.
    if (!qztest::NginxServer::Available()) GTEST_SKIP() << "no nginx";
    EngineTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's files.
    scratch_ = fs::temp_directory_path() / ("qz-trust-" + std::to_string(::getpid()));
    fs::create_directories(scratch_);
    // The second argument is the issuer: null makes a certificate sign itself, a pointer has it
    // signed by that one. This gives root A, then the intermediate, then the leaf.
    const TestCertificate rootA({.commonName = "QZ Test Root A", .ca = true}, nullptr);
    const TestCertificate intermediate({.commonName = "QZ Test Intermediate A", .ca = true},
                                       &rootA);
    const TestCertificate rootB({.commonName = "QZ Test Root B", .ca = true}, nullptr);
    // Root A is kept both as text, for SetTrustedCertificates, and as a file, for the environment
    // variables. Root B is only ever needed as a file.
    caA_ = rootA.certificatePem();
    caFileA_ = rootA.WriteTo((scratch_ / "rootA").string());
    caFileB_ = rootB.WriteTo((scratch_ / "rootB").string());
    const std::string chain = intermediate.certificatePem();
    // Writes the leaf, followed by any chain text, and its key under one base name, then starts a
    // server on those two files. The served file contains the server's name, so a successful body
    // is never empty.
    const auto serve = [&](const char* name, const TestCertificate& leaf,
                           const std::string& chainText) {
      const std::string base = (scratch_ / name).string();
      leaf.WriteTo(base, chainText);
      auto server = std::make_unique<qztest::NginxServer>(
          qztest::NginxServer::Options{{}, {}, true, base + ".pem", base + ".key"});
      // A fatal assertion cannot be used here, as it needs a function that returns void and this
      // lambda returns the server.
      EXPECT_TRUE(server->started()) << server->error();
      server->WriteFile("file.txt", name);
      return server;
    };
    chainA_ = serve("chainA",
                    TestCertificate({.commonName = "127.0.0.1", .subjectAltName = "IP:127.0.0.1"},
                                    &intermediate),
                    chain);
    wrongHost_ = serve("wrongHost",
                       TestCertificate({.commonName = "other.example",
                                        .subjectAltName = "DNS:other.example,IP:127.0.0.2"},
                                       &intermediate),
                       chain);
    // Valid from three days ago until one day ago, with the right address and chain, so the date
    // alone is at fault.
    expired_ = serve("expired",
                     TestCertificate({.commonName = "127.0.0.1",
                                      .subjectAltName = "IP:127.0.0.1",
                                      .validFromSeconds = -3 * 86400,
                                      .validUntilSeconds = -86400},
                                     &intermediate),
                     chain);
    selfSigned_ = serve(
        "selfSigned",
        TestCertificate({.commonName = "127.0.0.1", .subjectAltName = "IP:127.0.0.1"}, nullptr),
        "");
    // Signed directly by root B, so there is no intermediate to send along.
    chainB_ = serve(
        "chainB",
        TestCertificate({.commonName = "127.0.0.1", .subjectAltName = "IP:127.0.0.1"}, &rootB), "");
  }
  void TearDown() override {
    // The engine goes down while the servers still run; the servers follow, and the directory with
    // their files is removed last.
    EngineTest::TearDown();
    chainA_.reset();
    wrongHost_.reset();
    expired_.reset();
    selfSigned_.reset();
    chainB_.reset();
    // GoogleTest calls TearDown even after a skip in SetUp, and then there is no directory to
    // remove.
    if (!scratch_.empty()) fs::remove_all(scratch_);
  }

  fs::path scratch_;
  std::string caA_, caFileA_, caFileB_;
  std::unique_ptr<qztest::NginxServer> chainA_, wrongHost_, expired_, selfSigned_, chainB_;
};

}  // namespace

TEST_F(WebRequestTrustTest, APrivateCaIsAddedToTheStoreAndEveryOtherFaultIsStillRefused) {
  struct Case {
    const char* name;
    // Borrowed from the fixture, which keeps the servers running until TearDown.
    qztest::NginxServer* server;
    bool addCaA;            // SetTrustedCertificates with root A
    std::string certFile;   // SSL_CERT_FILE
    std::string caBundle;   // CURL_CA_BUNDLE
    const char* errorPart;  // nullptr: Success
  };
  // The order of the first two rows matters: the second proves something only because the same
  // server was accepted just before. In the last row root B is in the SSL_CERT_FILE store, but
  // CURL_CA_BUNDLE names root A, so the server under root B is refused.
  const Case cases[] = {
      {"ChainFromThePrivateCa", chainA_.get(), true, "", "", nullptr},
      // Right after a success with the CA: nothing it trusted carries over (store, connection,
      // session).
      {"TheSameServerWithoutTheCa", chainA_.get(), false, "", "", "certificate problem"},
      {"WrongHost", wrongHost_.get(), true, "", "", "subject name"},
      {"Expired", expired_.get(), true, "", "", "certificate has expired"},
      {"SelfSigned", selfSigned_.get(), true, "", "", "self-signed certificate"},
      // SSL_CERT_FILE names the store; the private CA is added to it, not put in its place.
      {"StoreFromSslCertFile", chainB_.get(), false, caFileB_, "", nullptr},
      {"StoreFromSslCertFileKeptBesideTheCa", chainB_.get(), true, caFileB_, "", nullptr},
      {"CaAddedBesideSslCertFile", chainA_.get(), true, caFileB_, "", nullptr},
      {"StoreFromCurlCaBundle", chainB_.get(), false, "", caFileB_, nullptr},
      {"CurlCaBundleWinsOverSslCertFile", chainB_.get(), false, caFileB_, caFileA_,
       "certificate problem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The variables are set before the request is made and restored at the end of each round, so
    // no row sees the settings of the one before.
    ScopedEnv certFile("SSL_CERT_FILE", c.certFile);
    ScopedEnv caBundle("CURL_CA_BUNDLE", c.caBundle);
    // Unset in every row, so that a certificate directory named by the machine's own environment
    // cannot change the outcome.
    ScopedEnv certDir("SSL_CERT_DIR", "");
    auto r = WebRequest::Get(c.server->tlsUrl("/file.txt"));
    r->DownloadToBuffer();
    if (c.addCaA) {
      ASSERT_TRUE(r->SetTrustedCertificates(caA_));
    }
    r->SendWebRequest();
    ASSERT_TRUE(qztest::StepUntilNetwork([&] { return r->isDone(); }, [&] { Step(1, 0.001f); }));
    if (!c.errorPart) {
      EXPECT_EQ(r->result(), WebRequestResult::Success) << r->error();
      EXPECT_FALSE(r->text().empty());
    } else {
      // A certificate fault ends the request before any HTTP response, hence a connection error;
      // the text then tells which check refused it.
      EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
      EXPECT_NE(r->error().find(c.errorPart), std::string::npos) << r->error();
    }
  }
}

TEST_F(WebRequestTrustTest, CertificateTextThatDoesNotReadIsRefusedBeforeSending) {
  struct Case {
    std::string text;
    // Number of certificates read, or 0 when the text is refused.
    int count;
    const char* errorPart;
  };
  const std::string ca = caA_;
  // Text around the blocks is ignored, and the same certificate given twice counts as 2. Reading
  // is all or nothing: in the last row the first certificate is good, but the broken second one
  // brings the count to 0, and the message names its position.
  const Case cases[] = {
      {ca, 1, ""},
      {"# a bundle\n" + ca + "\ntext between\n" + ca, 2, ""},
      {"", 0, "no \"-----BEGIN CERTIFICATE-----\" block"},
      {"-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", 0, "no \""},
      {ca + "-----BEGIN CERTIFICATE-----\nnot base64!\n-----END CERTIFICATE-----\n", 0,
       "certificate 2 does not read"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(WebRequest::CheckCertificates(c.text, error), c.count) << c.text;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    auto r = WebRequest::Get(chainA_->tlsUrl("/file.txt"));
    // The setter must agree with the check: it accepts exactly the texts with a count above 0. The
    // request is never sent, so the refusal comes from the call itself.
    EXPECT_EQ(r->SetTrustedCertificates(c.text), c.count > 0);
  }
}
