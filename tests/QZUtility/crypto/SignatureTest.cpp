#include "QZUtility/crypto/Signature.h"

#include <gtest/gtest.h>

#include "QZUtility/crypto/Sha256.h"

using QZ::Framework::Sha256;
using QZ::Framework::Signature;

TEST(Sha256Test, MatchesTheStandardVectorsAndHashesInPieces) {
  EXPECT_EQ(Sha256::HashHex(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256::HashHex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Sha256 hasher;
  hasher.Update(std::string_view("a"));
  hasher.Update(std::string_view("bc"));
  EXPECT_EQ(Sha256::ToHex(hasher.Final()), Sha256::HashHex("abc"));
  // Final resets: the hasher starts over.
  EXPECT_EQ(Sha256::ToHex(hasher.Final()), Sha256::HashHex(""));
}

class SignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto pair = Signature::GenerateKeyPair(error);
    ASSERT_TRUE(pair) << error;
    keys_ = *pair;
  }
  Signature::KeyPair keys_;
};

TEST_F(SignatureTest, ASignatureVerifiesOnlyForItsMessageAndKey) {
  EXPECT_TRUE(keys_.privateKeyPem.starts_with("-----BEGIN PRIVATE KEY-----"));
  EXPECT_TRUE(keys_.publicKeyPem.starts_with("-----BEGIN PUBLIC KEY-----"));
  std::string error;
  const std::string message = R"({"latestVersion": "1.0.3"})";
  const auto signature = Signature::Sign(keys_.privateKeyPem, message, error);
  ASSERT_TRUE(signature) << error;
  EXPECT_TRUE(Signature::Verify(keys_.publicKeyPem, message, *signature, error)) << error;
  EXPECT_TRUE(Signature::Verify(keys_.publicKeyPem, message, "  " + *signature + "\r\n", error))
      << error;

  EXPECT_FALSE(
      Signature::Verify(keys_.publicKeyPem, R"({"latestVersion": "1.0.4"})", *signature, error));
  EXPECT_EQ(error, "the signature does not match");

  const auto other = Signature::GenerateKeyPair(error);
  ASSERT_TRUE(other);
  EXPECT_FALSE(Signature::Verify(other->publicKeyPem, message, *signature, error));
}

TEST_F(SignatureTest, MalformedKeysAndSignatureTextsAreRefusedWithoutThrowing) {
  std::string error;
  const auto signature = Signature::Sign(keys_.privateKeyPem, "m", error);
  ASSERT_TRUE(signature);
  std::string flipped = *signature;
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  for (const std::string& text : {std::string(), std::string("not base64 at all"),
                                  signature->substr(0, 40), flipped, *signature + "AAAA"}) {
    error.clear();
    EXPECT_FALSE(Signature::Verify(keys_.publicKeyPem, "m", text, error)) << text;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(Signature::Verify("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n",
                                 "m", *signature, error));
  // The halves are not interchangeable.
  EXPECT_FALSE(Signature::Verify(keys_.privateKeyPem, "m", *signature, error));
  EXPECT_FALSE(Signature::Sign(keys_.publicKeyPem, "m", error));
}
