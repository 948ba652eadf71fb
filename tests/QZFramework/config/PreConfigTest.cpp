#include "QZFramework/config/PreConfig.h"

#include <gtest/gtest.h>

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
