#pragma once
// Signature: Ed25519 signatures (OpenSSL) over whole files, for content that must come from its
// publisher (the update server's manifest).
//
// - Keys travel as PEM text: the private key as PKCS#8 ("-----BEGIN PRIVATE KEY-----"), the public
//   key as SubjectPublicKeyInfo ("-----BEGIN PUBLIC KEY-----"). A key of another algorithm is refused.
// - A signature travels as text: the base64 form of the 64 signature bytes and a newline. Verify
//   accepts surrounding white space, nothing else.
// - Every call returns false / nullopt with `error` set instead of throwing; Verify is false for a
//   bad key, a malformed signature text and a signature that does not match alike.
// - Stateless; safe on any thread.
#include <optional>
#include <string>
#include <string_view>

namespace QZ::Framework {

class Signature {
 public:
  struct KeyPair {
    std::string privateKeyPem;
    std::string publicKeyPem;
  };

  static std::optional<KeyPair> GenerateKeyPair(std::string& error);
  // The signature text of `message`.
  static std::optional<std::string> Sign(std::string_view privateKeyPem, std::string_view message,
                                         std::string& error);
  static bool Verify(std::string_view publicKeyPem, std::string_view message,
                     std::string_view signatureText, std::string& error);
};

}  // namespace QZ::Framework
