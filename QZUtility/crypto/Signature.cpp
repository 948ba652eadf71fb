#include "QZUtility/crypto/Signature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace QZ::Framework {
namespace {

constexpr std::size_t kSignatureBytes = 64;

struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Context = std::unique_ptr<EVP_MD_CTX, Free>;
using Bio = std::unique_ptr<BIO, Free>;

std::string OpenSslError(std::string_view what) {
  std::string out(what);
  if (const unsigned long code = ERR_get_error()) {
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    out += ": ";
    out += text.data();
  }
  ERR_clear_error();
  return out;
}

Key ReadKey(std::string_view pem, bool isPrivate, std::string& error) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Key key(bio ? (isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                           : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr))
              : nullptr);
  if (!key) {
    error = OpenSslError(isPrivate ? "not a PEM private key" : "not a PEM public key");
    return nullptr;
  }
  if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
    error = "the key is not an Ed25519 key";
    return nullptr;
  }
  return key;
}

std::string WritePem(EVP_PKEY* key, bool isPrivate) {
  Bio bio(BIO_new(BIO_s_mem()));
  const int ok =
      isPrivate ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                : PEM_write_bio_PUBKEY(bio.get(), key);
  if (ok != 1) return {};
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::optional<std::vector<uint8_t>> DecodeSignature(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  // 64 bytes are 88 base64 characters, the last two of them padding.
  if (text.size() != 88) return std::nullopt;
  std::vector<uint8_t> out(66);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n != 66 || !text.ends_with("==")) return std::nullopt;
  out.resize(kSignatureBytes);
  return out;
}

}  // namespace

std::optional<Signature::KeyPair> Signature::GenerateKeyPair(std::string& error) {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) {
    error = OpenSslError("Ed25519 key generation failed");
    return std::nullopt;
  }
  KeyPair pair{WritePem(key.get(), true), WritePem(key.get(), false)};
  if (pair.privateKeyPem.empty() || pair.publicKeyPem.empty()) {
    error = OpenSslError("writing the key pair failed");
    return std::nullopt;
  }
  return pair;
}

std::optional<std::string> Signature::Sign(std::string_view privateKeyPem, std::string_view message,
                                           std::string& error) {
  const Key key = ReadKey(privateKeyPem, true, error);
  if (!key) return std::nullopt;
  Context context(EVP_MD_CTX_new());
  std::array<uint8_t, kSignatureBytes> signature{};
  std::size_t length = signature.size();
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
      length != kSignatureBytes) {
    error = OpenSslError("signing failed");
    return std::nullopt;
  }
  std::string text(88, '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), signature.data(),
                  static_cast<int>(length));
  text.push_back('\n');
  return text;
}

bool Signature::Verify(std::string_view publicKeyPem, std::string_view message,
                       std::string_view signatureText, std::string& error) {
  const Key key = ReadKey(publicKeyPem, false, error);
  if (!key) return false;
  const auto signature = DecodeSignature(signatureText);
  if (!signature) {
    error = "the signature is not the base64 text of 64 bytes";
    return false;
  }
  Context context(EVP_MD_CTX_new());
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    error = OpenSslError("verification could not start");
    return false;
  }
  if (EVP_DigestVerify(context.get(), signature->data(), signature->size(),
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
    ERR_clear_error();
    error = "the signature does not match";
    return false;
  }
  return true;
}

}  // namespace QZ::Framework
