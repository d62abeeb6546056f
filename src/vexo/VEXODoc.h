#pragma once

#include "vexo/DocType.h"
#include "vexo/EngineTypes.h"
#include "vexo/VEXOPage.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexo {

class BackendDocument;

// The document of a session: its pages, modified state, and exports.
class VEXODoc {
public:
    using PageUpdate = std::function<void(const VEXOPage& page)>;

    // The type for a file name or path, by its extension (any case).
    static int docTypeFromFileExtension(const std::string& nameOrPath);

    VEXODoc(std::shared_ptr<BackendDocument> document, int docType);

    int docType() const { return docType_; }
    const std::string& path() const;
    std::int64_t pageCount() const;
    bool isLoaded() const;

    // The page as far as it is known now. When it has not loaded yet and update
    // is given, update runs once with the page when it has.
    VEXOPage getPage(std::int64_t index, PageUpdate update);

    bool hasBeenModified() const;

    // Result as for a session's saveTo: 0 exported, 1 or 2 failed with an error
    // code. No flags are defined; pass 0.
    void exportPDFTo(const std::string& path, int flags, ResultCompletion completion);

    // The backend document, for the engine's own screens.
    BackendDocument& backendDocument() const { return *document_; }

    // Called by the session when more pages have loaded.
    void pagesDidChange();

private:
    std::shared_ptr<BackendDocument> document_;
    int docType_;
    std::map<std::int64_t, std::vector<PageUpdate>> pendingUpdates_;
};

}  // namespace vexo
