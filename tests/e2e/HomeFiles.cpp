/*
 * Reads what the end-to-end tests check in a program's home: a file's raw bytes, the first working
 * copy in the file database folder, and a document's word/document.xml entry.
 */
#include "e2e/HomeFiles.h"

#include "e2e/ZipEntry.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace orvanta::test {

std::string readFile(const std::string& path)
{
    // A file that cannot be opened leaves the stream failed, so the iterator range is empty and an
    // empty string comes back.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string workingCopy(const std::string& home)
{
    // With the error code, a missing folder yields an empty iteration instead of throwing; the
    // first entry found is returned, in the directory's unspecified order.
    std::error_code ignored;
    for (const auto& entry :
        std::filesystem::directory_iterator(home + "/Library/Application Support/fileDatabase/files", ignored))
        return entry.path().string();
    return {};
}

std::string documentBody(const std::string& path)
{
    return readZipEntry(path, "word/document.xml").value_or("");
}

}  // namespace orvanta::test
