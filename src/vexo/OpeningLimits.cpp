/*
 * Decides whether a file may go to the office. It stats the path, checks the size against the file
 * bound and, for a .txt or .csv name, the text bound, then tries to open the file with libzip. If
 * that works, it inflates each entry in turn and sums the bytes, counting .xml and .rels entries
 * toward the markup bound as well. Reading stops once a bound is passed, so a file that expands
 * without end costs at most about a bound plus one 64 KiB buffer. A path that cannot be stat'ed,
 * or cannot be opened as a zip, is let through.
 */
#include "vexo/OpeningLimits.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace vexo {

namespace {

std::string lowerExtension(const std::string& path)
{
    // Only a dot after the last slash starts an extension, so "dir.v2/file" has none.
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool isMarkup(const std::string& name)
{
    auto extension = lowerExtension(name);
    return extension == "xml" || extension == "rels";
}

std::string mebibytes(std::uint64_t bytes)
{
    // Rounds down: 16 MiB plus one byte still reads "16 MiB".
    return std::to_string(bytes >> 20) + " MiB";
}

struct ZipCloser {
    // Discards rather than closes, since the archive is only read.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Bytes a part inflates to, reading at most past its bound; nothing when it
// cannot be read.
std::optional<std::uint64_t> inflatedSize(zip_t* archive, zip_uint64_t index, std::uint64_t bound)
{
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, index, 0));
    if (!file)
        return std::nullopt;
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    for (;;) {
        zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return total;
        total += static_cast<std::uint64_t>(n);
        // The returned total is already past the bound, by at most one buffer, so the caller's
        // comparison refuses it.
        if (total > bound)
            return total;
    }
}

std::optional<std::string> packageRefusal(zip_t* archive, const OpeningLimits::Bounds& bounds)
{
    zip_int64_t parts = zip_get_num_entries(archive, 0);
    // A count libzip cannot give is refused like too many parts.
    if (parts < 0 || static_cast<std::uint64_t>(parts) > bounds.parts)
        return "more than " + std::to_string(bounds.parts) + " parts";
    std::uint64_t expanded = 0, markup = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(parts); ++i) {
        zip_stat_t status;
        zip_stat_init(&status);
        if (zip_stat_index(archive, i, 0, &status) != 0 || !status.name)
            continue;  // what the office cannot read, it refuses itself
        std::string name = status.name;
        if (!name.empty() && name.back() == '/')
            continue;
        bool isText = isMarkup(name);
        // Each part reads at most the budget left. For example, with 500 of 512 MiB expanded and
        // 10 of 16 MiB of markup, an XML part gets min(12, 6) = 6 MiB. The subtractions cannot
        // wrap, because the loop returns as soon as either sum passes its bound.
        std::uint64_t room = std::min(bounds.expandedBytes - expanded,
            isText ? bounds.markupBytes - markup : bounds.expandedBytes);
        auto size = inflatedSize(archive, i, room);
        // A part that fails to inflate adds nothing and is left to the office.
        if (!size)
            continue;
        expanded += *size;
        if (isText)
            markup += *size;
        if (expanded > bounds.expandedBytes)
            return "its parts expand to more than " + mebibytes(bounds.expandedBytes);
        if (markup > bounds.markupBytes)
            return "its markup expands to more than " + mebibytes(bounds.markupBytes);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> OpeningLimits::refusal(const std::string& path)
{
    return refusal(path, Bounds {});
}

std::optional<std::string> OpeningLimits::refusal(const std::string& path, const Bounds& bounds)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;  // not found, or not a file: the office's own errors tell
    auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > bounds.fileBytes)
        return "larger than " + mebibytes(bounds.fileBytes);
    auto extension = lowerExtension(path);
    if ((extension == "txt" || extension == "csv") && size > bounds.textBytes)
        return "text larger than " + mebibytes(bounds.textBytes);

    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!archive)
        return std::nullopt;  // not a package
    return packageRefusal(archive.get(), bounds);
}

}  // namespace vexo
