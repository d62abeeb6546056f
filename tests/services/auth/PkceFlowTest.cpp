/*
 * Checks that PkceFlow derives a known challenge from a known verifier, and that each made flow
 * has a 43-character verifier drawn only from letters, digits and "-._~", a challenge derived from
 * it and a state of at least 22 characters.
 */
#include "services/auth/PkceFlow.h"

#include <gtest/gtest.h>

namespace services::auth {
namespace {

TEST(PkceFlowTest, ChallengeIsTheUnpaddedBase64UrlOfTheVerifiersSha256)
{
    // The worked example of the PKCE standard.
    EXPECT_EQ(PkceFlow::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
        "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PkceFlowTest, EachFlowHasFreshUrlSafeSecrets)
{
    PkceFlow first = PkceFlow::make();
    PkceFlow second = PkceFlow::make();

    EXPECT_EQ(first.codeVerifier().size(), 43u);
    EXPECT_EQ(first.codeVerifier().find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"),
        std::string::npos);
    EXPECT_EQ(first.codeChallenge(), PkceFlow::challengeFor(first.codeVerifier()));
    EXPECT_GE(first.state().size(), 22u);
    // Two flows made one after the other must differ in both verifier and state.
    EXPECT_NE(first.codeVerifier(), second.codeVerifier());
    EXPECT_NE(first.state(), second.state());
}

}  // namespace
}  // namespace services::auth
