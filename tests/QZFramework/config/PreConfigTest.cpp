#include "QZFramework/config/PreConfig.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixtures/TestCertificates.h"

using QZ::Framework::PreConfig;

// One reader for the boot and the update manager: a numeric URL is its text, and a bad URL is one
// error that names the key instead of silently dropping the signing key with it.
TEST(PreConfig, TheUrlIsAStringOrANumberAndEveryBadKeyIsNamed) {
  struct Case {
    const char* json;
    const char* url;    // nullptr: absent
    const char* error;  // nullptr: read
  };
  const Case cases[] = {
      {R"({"HotUpdateUrl": "http://u/"})", "http://u/", nullptr},
      {R"({"HotUpdateUrl": 8080})", "8080", nullptr},
      {R"({"HotUpdateUrl": 1.5})", "1.5", nullptr},
      {R"({"Other": 1})", nullptr, nullptr},
      {R"({"HotUpdateUrl": {"a": 1}})", nullptr, "\"HotUpdateUrl\""},
      {R"({"HotUpdateUrl": ["http://u/"]})", nullptr, "\"HotUpdateUrl\""},
      {R"({"HotUpdateUrl": true})", nullptr, "\"HotUpdateUrl\""},
      {R"({"HotUpdateUrl": null})", nullptr, "\"HotUpdateUrl\""},
      {R"({"HotUpdateUrl": "u", "HotUpdatePublicKey": 3})", nullptr, "\"HotUpdatePublicKey\""},
      {R"({"HotUpdateUrl": "u", "AllowUnsignedHotUpdate": "yes"})", nullptr,
       "\"AllowUnsignedHotUpdate\""},
      {"[1]", nullptr, "not a JSON object"},
      {"<html>", nullptr, "not a JSON object"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto read = PreConfig::Read(c.json, error);
    if (c.error) {
      EXPECT_FALSE(read) << c.json;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.json << ": " << error;
      continue;
    }
    ASSERT_TRUE(read) << c.json << ": " << error;
    EXPECT_EQ(read->hotUpdateUrl.value_or("<absent>"), c.url ? c.url : "<absent>") << c.json;
  }
}

TEST(PreConfig, TheKeyAndTheUnsignedSwitchAreReadBesideANumericUrl) {
  std::string error;
  const auto read = PreConfig::Read(
      R"({"HotUpdateUrl": 7, "HotUpdatePublicKey": "PEM", "AllowUnsignedHotUpdate": true})", error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->hotUpdateUrl, "7");
  EXPECT_EQ(read->hotUpdatePublicKey, "PEM");
  EXPECT_EQ(read->allowUnsignedHotUpdate, true);
  const auto bare = PreConfig::Read(R"({"HotUpdatePublicKey": null})", error);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->hotUpdatePublicKey);
  EXPECT_FALSE(bare->allowUnsignedHotUpdate);
}

// PEM text of CAs for the update's HTTPS requests: read when it holds certificates, an error
// naming the key otherwise (a typo would leave the update server untrusted with no word).
TEST(PreConfig, TheCaCertificatesArePemTextThatMustRead) {
  const qztest::TestCertificate ca({.commonName = "QZ Config CA", .ca = true}, nullptr);
  const std::string pem = ca.certificatePem();
  struct Case {
    nlohmann::json value;
    bool read;
  };
  const Case cases[] = {
      {pem, true},     {pem + pem, true},
      {nullptr, true},  // as if absent
      {"", false},     {"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", false},
      {3, false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto read =
        PreConfig::Read(nlohmann::json{{"HotUpdateCACertificates", c.value}}.dump(), error);
    EXPECT_EQ(read.has_value(), c.read) << c.value.dump() << ": " << error;
    if (!c.read) {
      EXPECT_NE(error.find("\"HotUpdateCACertificates\""), std::string::npos) << error;
    } else if (c.value.is_string()) {
      EXPECT_EQ(read->hotUpdateCACertificates, c.value.get<std::string>());
    } else {
      EXPECT_FALSE(read->hotUpdateCACertificates);
    }
  }
}
