#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text in a form where any two spellings that differ only in letter case are
// equal: full Unicode case folding, so "Été" and "été" fold alike. Text that is not
// valid UTF-8 (a file name can be any bytes) folds its ASCII letters only and keeps
// every other byte as it is.
std::string caseFolded(std::string_view text);

}  // namespace platform
