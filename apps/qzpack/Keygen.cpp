/*
 * Creates a signing key pair and stores it as two PEM files, stopping before anything is generated
 * if a private key is already there. The private file is written first, so a failure there leaves
 * no new public key behind.
 */
#include "Keygen.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "QZUtility/crypto/Signature.h"

namespace qzpack {

namespace fs = std::filesystem;

int Keygen(const std::string& outputFolder, bool quiet) {
  const fs::path folder(outputFolder);
  const fs::path privatePath = folder / "private.pem";
  const fs::path publicPath = folder / "public.pem";
  std::error_code ec;
  if (fs::exists(privatePath, ec)) {
    std::fprintf(stderr, "qzpack: %s exists; not overwriting a signing key\n", privatePath.c_str());
    return 1;
  }
  std::string error;
  const auto pair = QZ::Framework::Signature::GenerateKeyPair(error);
  if (!pair) {
    std::fprintf(stderr, "qzpack: %s\n", error.c_str());
    return 1;
  }
  // The result is not examined: if the folder cannot be made, opening private.pem fails and is
  // reported below.
  fs::create_directories(folder, ec);
  {
    // Created private from the start, not narrowed after the key is on disk.
    const mode_t previous = ::umask(077);
    // The mode is fixed at creation: the usual 0666 without the 077 bits is 0600.
    std::ofstream out(privatePath, std::ios::binary);
    ::umask(previous);
    out << pair->privateKeyPem;
    if (!out) {
      std::fprintf(stderr, "qzpack: cannot write %s\n", privatePath.c_str());
      return 1;
    }
  }
  std::ofstream out(publicPath, std::ios::binary);
  out << pair->publicKeyPem;
  if (!out) {
    std::fprintf(stderr, "qzpack: cannot write %s\n", publicPath.c_str());
    return 1;
  }
  if (!quiet) {
    std::printf("wrote %s (keep it secret) and %s (goes into the client's HotUpdatePublicKey)\n",
                privatePath.c_str(), publicPath.c_str());
  }
  return 0;
}

}  // namespace qzpack
