#pragma once

#include <string>

namespace orvanta {

// The temporary download of the cloud file handed to another program last.
// The desktop reports a hand-over as ended as soon as the other program has
// started, before it has read the file, so the download stays until the next
// share replaces it or the program ends.
class SharedDownload {
public:
    static SharedDownload& shared();

    SharedDownload() = default;
    ~SharedDownload();
    SharedDownload(const SharedDownload&) = delete;
    SharedDownload& operator=(const SharedDownload&) = delete;

    // Keeps this download, removing the one kept before.
    void keep(const std::string& path);
    // Removes the download kept, if any.
    void remove();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace orvanta
