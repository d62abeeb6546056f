#pragma once

#include <openssl/evp.h>

#include <string>

namespace services {

// Ends a digest fed through `context` and gives it in lower-case hex, the form
// in which the storage services name a file's content hash.
std::string finishHexDigest(EVP_MD_CTX* context);

}  // namespace services
