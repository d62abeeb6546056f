/*
 * Computes the Dropbox content hash by streaming bytes into a per-block SHA-256 context and, at
 * each 4 MiB boundary, feeding that block's digest into a second SHA-256 context over the whole.
 * `of` hashes a buffer in one call, while `ofFile` reads the file in 256 KiB pieces through the
 * same `Hasher`; block boundaries come from the running count, so they fall in the same place
 * however the reads split the data. `finish` closes a partial last block and turns the outer
 * digest into hex.
 */
#include "services/dropbox/DropboxContentHash.h"

#include "services/HexDigest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace services::dropbox {

namespace {

using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Context newSha256()
{
    Context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // When allocation fails the context stays null, `ok()` reports false, and initialization is
    // skipped.
    if (context)
        EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    return context;
}

// Feeds bytes block by block: each full block's digest goes into the whole's.
class Hasher {
public:
    bool ok() const { return whole_ && block_; }

    void add(const char* data, std::size_t length)
    {
        while (length > 0) {
            // For example, with 3 MiB already in the block and 2 MiB added, 1 MiB closes this
            // block and the other 1 MiB starts the next one.
            const std::size_t room = DropboxContentHash::BlockSize - inBlock_;
            const std::size_t taken = std::min(room, length);
            EVP_DigestUpdate(block_.get(), data, taken);
            inBlock_ += taken;
            data += taken;
            length -= taken;
            if (inBlock_ == DropboxContentHash::BlockSize)
                endBlock();
        }
    }

    std::string finish()
    {
        // A 10 MiB input gives blocks of 4, 4 and 2 MiB, so the outer digest covers 96 bytes. An
        // empty input closes no block and hashes nothing.
        if (inBlock_ > 0)
            endBlock();
        return finishHexDigest(whole_.get());
    }

private:
    void endBlock()
    {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
        unsigned int length = 0;
        EVP_DigestFinal_ex(block_.get(), digest.data(), &length);
        EVP_DigestUpdate(whole_.get(), digest.data(), length);
        // The block context is reset so that the next block starts a fresh digest.
        EVP_DigestInit_ex(block_.get(), EVP_sha256(), nullptr);
        inBlock_ = 0;
    }

    Context whole_ = newSha256();
    Context block_ = newSha256();
    std::size_t inBlock_ = 0;
};

}  // namespace

std::string DropboxContentHash::of(std::string_view bytes)
{
    Hasher hasher;
    hasher.add(bytes.data(), bytes.size());
    return hasher.finish();
}

std::optional<std::string> DropboxContentHash::ofFile(const std::string& path)
{
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    Hasher hasher;
    if (!file || !hasher.ok())
        return std::nullopt;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), file.get());
        hasher.add(buffer.data(), read);
        // A short read means end of file or an error, and `ferror` below tells the two apart. A
        // file of exactly 512 KiB takes a third read that returns 0, and adding 0 bytes changes
        // nothing.
        if (read < buffer.size())
            break;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    return hasher.finish();
}

}  // namespace services::dropbox
