#pragma once

#include <cstddef>
#include <string>

namespace services::auth {

// The secrets of one authorization-code sign-in with proof key (RFC 7636):
// a random code verifier, its S256 challenge, and a random state that the
// redirect must bring back unchanged.
class PkceFlow {
public:
    static PkceFlow make();

    const std::string& codeVerifier() const { return codeVerifier_; }
    const std::string& codeChallenge() const { return codeChallenge_; }
    const std::string& state() const { return state_; }
    static constexpr const char* ChallengeMethod = "S256";

    // base64url (no padding) of the SHA-256 of the verifier.
    static std::string challengeFor(const std::string& codeVerifier);
    // base64url (no padding) of that many random bytes from the system's
    // cryptographic generator.
    static std::string randomToken(std::size_t bytes);

private:
    PkceFlow() = default;

    std::string codeVerifier_;
    std::string codeChallenge_;
    std::string state_;
};

}  // namespace services::auth
