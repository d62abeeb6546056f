/*
 * Generates the PKCE secrets of one sign-in from OpenSSL's random generator and SHA-256. Every
 * value is encoded as unpadded base64url, so it can go into a URL without escaping.
 */
#include "services/auth/PkceFlow.h"

#include "platform/base/Base64.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace services::auth {

namespace {

std::string base64url(const std::vector<std::uint8_t>& bytes)
{
    std::string text = platform::Base64::encode(bytes);
    // Example: 32 bytes encode to 44 characters ending in one '=', which leaves 43 after trimming.
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    // '+' and '/' become '-' and '_', the URL-safe base64 alphabet.
    for (char& c : text) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return text;
}

}  // namespace

PkceFlow PkceFlow::make()
{
    PkceFlow flow;
    // 32 bytes give the shortest verifier allowed, 43 characters, with 256 bits.
    flow.codeVerifier_ = randomToken(32);
    flow.codeChallenge_ = challengeFor(flow.codeVerifier_);
    // 16 bytes give a 22-character state.
    flow.state_ = randomToken(16);
    return flow;
}

std::string PkceFlow::challengeFor(const std::string& codeVerifier)
{
    std::vector<std::uint8_t> digest(SHA256_DIGEST_LENGTH);
    SHA256(reinterpret_cast<const unsigned char*>(codeVerifier.data()), codeVerifier.size(), digest.data());
    return base64url(digest);
}

std::string PkceFlow::randomToken(std::size_t bytes)
{
    std::vector<std::uint8_t> random(bytes);
    // A failing generator throws rather than yielding bytes that might be predictable.
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1)
        throw std::runtime_error("no secure random bytes");
    return base64url(random);
}

}  // namespace services::auth
