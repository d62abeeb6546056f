#pragma once

#include <string>

namespace orvanta::test {

// The whole content of a file, or empty when it cannot be read.
std::string readFile(const std::string& path);

// The one working copy that the file database of the program's home holds,
// or empty when there is none.
std::string workingCopy(const std::string& home);

// The text body of a word-processing document (its word/document.xml), or
// empty when the document cannot be read.
std::string documentBody(const std::string& path);

}  // namespace orvanta::test
