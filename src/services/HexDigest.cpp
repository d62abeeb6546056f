/*
 * Computes OpenSSL message digests as lower-case hex text and compares such texts without regard
 * to letter case. hexDigestOfFile streams a file through a digest context and hands the context to
 * finishHexDigest, which finalizes and formats it.
 */
#include "services/HexDigest.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

namespace services {

std::string finishHexDigest(EVP_MD_CTX* context)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
    unsigned int length = 0;
    // length is the algorithm's digest size: for SHA-256 it is 32 bytes, giving 64 hex characters.
    EVP_DigestFinal_ex(context, digest.data(), &length);
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first, so the byte 0xA3 becomes "a3".
        text += Hex[digest[i] >> 4];
        text += Hex[digest[i] & 15];
    }
    return text;
}

std::optional<std::string> hexDigestOfFile(const std::string& path, const EVP_MD* type)
{
    // unique_ptr closes the file and frees the context on every return.
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!file || !context || EVP_DigestInit_ex(context.get(), type, nullptr) != 1)
        return std::nullopt;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), file.get());
        EVP_DigestUpdate(context.get(), buffer.data(), read);
        // A short read means end of file or an error; ferror below tells them apart, so a failed
        // read gives nothing rather than a digest of part of the file.
        if (read < buffer.size())
            break;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    return finishHexDigest(context.get());
}

bool sameHexDigest(const std::string& a, const std::string& b)
{
    // Two empty strings compare as different, so an absent digest never matches another.
    return !a.empty() && a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace services
