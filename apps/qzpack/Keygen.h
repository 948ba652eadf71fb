#pragma once
// qzpack keygen OUTDIR: a new Ed25519 key pair for signing the update server's manifest.
#include <string>

namespace qzpack {

// Writes OUTDIR/private.pem (mode 0600) and OUTDIR/public.pem. Refuses to overwrite an existing
// private.pem (a lost key cannot be replaced without a client update). 0 on success, 1 on failure.
int Keygen(const std::string& outputFolder, bool quiet);

}  // namespace qzpack
