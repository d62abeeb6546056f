#pragma once

#include <openssl/evp.h>

#include <optional>
#include <string>

namespace services {

// Ends a digest fed through `context` and gives it in lower-case hex, the form
// in which the storage services name a file's content hash.
std::string finishHexDigest(EVP_MD_CTX* context);

// The digest of a local file's bytes in lower-case hex, read a piece at a
// time; nothing when the file cannot be read.
std::optional<std::string> hexDigestOfFile(const std::string& path, const EVP_MD* type);

// Whether two hex digests are the same, whatever the case of their letters.
bool sameHexDigest(const std::string& a, const std::string& b);

}  // namespace services
