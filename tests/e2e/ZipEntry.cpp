#include "e2e/ZipEntry.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>

namespace orvanta::test {

namespace {

std::uint32_t little(const std::string& data, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
    return value;
}

std::optional<std::string> inflateRaw(const std::string& compressed, std::size_t size)
{
    std::string out(size, '\0');
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return out;
}

}  // namespace

// Sizes come from the central directory: local headers may leave them to a
// descriptor after the data.
// Where the central directory's end record is; nothing when there is none.
std::optional<std::size_t> directoryEnd(const std::string& data)
{
    if (data.size() < 22)
        return std::nullopt;
    std::size_t end = data.size() - 22;
    while (little(data, end, 4) != 0x06054b50) {
        if (end == 0)
            return std::nullopt;
        --end;
    }
    return end;
}

std::vector<std::string> zipEntryNames(const std::string& archivePath)
{
    std::ifstream in(archivePath, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> names;
    auto end = directoryEnd(data);
    if (!end)
        return names;
    std::size_t entries = little(data, *end + 10, 2);
    std::size_t at = little(data, *end + 16, 4);
    for (std::size_t i = 0; i < entries && at + 46 <= data.size() && little(data, at, 4) == 0x02014b50; ++i) {
        std::size_t nameLength = little(data, at + 28, 2);
        names.push_back(data.substr(at + 46, nameLength));
        at += 46 + nameLength + little(data, at + 30, 2) + little(data, at + 32, 2);
    }
    return names;
}

std::optional<std::string> readZipEntry(const std::string& archivePath, const std::string& entryName)
{
    std::ifstream in(archivePath, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), {});
    auto directory = directoryEnd(data);
    if (!directory)
        return std::nullopt;
    std::size_t end = *directory;
    std::size_t entries = little(data, end + 10, 2);
    std::size_t at = little(data, end + 16, 4);
    for (std::size_t i = 0; i < entries && at + 46 <= data.size() && little(data, at, 4) == 0x02014b50; ++i) {
        auto method = little(data, at + 10, 2);
        std::size_t compressedSize = little(data, at + 20, 4);
        std::size_t size = little(data, at + 24, 4);
        std::size_t nameLength = little(data, at + 28, 2);
        std::size_t skip = nameLength + little(data, at + 30, 2) + little(data, at + 32, 2);
        std::size_t local = little(data, at + 42, 4);
        if (data.compare(at + 46, nameLength, entryName) == 0 && nameLength == entryName.size()) {
            if (local + 30 > data.size())
                return std::nullopt;
            std::size_t start = local + 30 + little(data, local + 26, 2) + little(data, local + 28, 2);
            if (start + compressedSize > data.size())
                return std::nullopt;
            auto content = data.substr(start, compressedSize);
            if (method == 0)
                return content;
            return method == 8 ? inflateRaw(content, size) : std::nullopt;
        }
        at += 46 + skip;
    }
    return std::nullopt;
}

}  // namespace orvanta::test
