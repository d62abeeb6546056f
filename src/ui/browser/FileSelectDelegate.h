#pragma once

#include "storage/AppFile.h"

namespace orvanta {

// What the file browser tells whoever embeds it.
class FileSelectDelegate {
public:
    virtual ~FileSelectDelegate() = default;

    // Whether the folder shown has any row; always true at the storage-place
    // list. The wrapper keeps this to itself: clients never hear it.
    virtual void didFindFiles(bool found) = 0;
    // The user tapped a file (never a folder).
    virtual void didSelectFile(const AppFileRef& file) = 0;
    // The folder now shown; null at the storage-place list.
    virtual void didChangeFolder(const AppFileRef& folder) = 0;
};

}  // namespace orvanta
