/*
 * Wraps a backend document for a session: path, page count, load and modified state, and PDF
 * export pass straight through to it. Page queries made before a page has loaded can leave a
 * callback, parked by page index until pagesDidChange finds that index within the loaded count. A
 * static table also maps file extensions to document type codes.
 */
#include "vexo/VEXODoc.h"

#include "vexo/BackendDocument.h"

#include "platform/base/Path.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <utility>

namespace vexo {

int VEXODoc::docTypeFromFileExtension(const std::string& nameOrPath)
{
    // Built once, on first call. Keys are lowercase extensions without the dot, so "Report.XLSX"
    // matches "xlsx" after the lowering below. Template and macro-enabled variants share their
    // base format's type, and both txt and csv read as text.
    static const std::unordered_map<std::string, int> types {
        { "xls", DocTypeXls }, { "xlt", DocTypeXls },
        { "xlsx", DocTypeXlsx }, { "xltx", DocTypeXlsx }, { "xlsm", DocTypeXlsx }, { "xltm", DocTypeXlsx },
        { "xlsb", DocTypeXlsx },
        { "ppt", DocTypePpt }, { "pot", DocTypePpt }, { "pps", DocTypePpt },
        { "pptx", DocTypePptx }, { "pptm", DocTypePptx }, { "potx", DocTypePptx }, { "potm", DocTypePptx },
        { "ppsx", DocTypePptx }, { "ppsm", DocTypePptx },
        { "doc", DocTypeDoc }, { "dot", DocTypeDoc },
        { "docx", DocTypeDocx }, { "docm", DocTypeDocx }, { "dotx", DocTypeDocx }, { "dotm", DocTypeDocx },
        { "pdf", DocTypePdf },
        { "txt", DocTypeText }, { "csv", DocTypeText },
        { "png", DocTypeImage }, { "jpg", DocTypeImage }, { "jpeg", DocTypeImage }, { "jpe", DocTypeImage },
        { "gif", DocTypeImage }, { "bmp", DocTypeImage }, { "tif", DocTypeImage }, { "tiff", DocTypeImage },
        { "webp", DocTypeImage },
        { "rtf", DocTypeRtf },
        { "wmf", DocTypeMetafile }, { "emf", DocTypeMetafile },
        { "odt", DocTypeOpenDocument }, { "ott", DocTypeOpenDocument }, { "ods", DocTypeOpenDocument },
        { "ots", DocTypeOpenDocument }, { "odp", DocTypeOpenDocument }, { "otp", DocTypeOpenDocument },
        { "odg", DocTypeOpenDocument },
    };
    auto extension = platform::Path::pathExtension(nameOrPath);
    // Each byte goes through unsigned char, so bytes above 127 never reach std::tolower as
    // negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto found = types.find(extension);
    // Any extension not in the table gives DocTypeUnsupported.
    return found == types.end() ? DocTypeUnsupported : found->second;
}

VEXODoc::VEXODoc(std::shared_ptr<BackendDocument> document, int docType)
    : document_(std::move(document))
    , docType_(docType)
{
}

const std::string& VEXODoc::path() const
{
    return document_->path();
}

std::int64_t VEXODoc::pageCount() const
{
    return document_->pageCount();
}

bool VEXODoc::isLoaded() const
{
    return document_->isLoaded();
}

VEXOPage VEXODoc::getPage(std::int64_t index, PageUpdate update)
{
    // Starts out not loaded, with an empty size; a size from the backend marks it loaded.
    VEXOPage page { index, {}, false };
    if (auto size = document_->pageSize(index)) {
        page.size = *size;
        page.loaded = true;
    } else if (update && index >= 0) {
        pendingUpdates_[index].push_back(std::move(update));
    }
    return page;
}

bool VEXODoc::hasBeenModified() const
{
    return document_->isModified();
}

void VEXODoc::exportPDFTo(const std::string& path, int, ResultCompletion completion)
{
    document_->exportPdf(path, std::move(completion));
}

void VEXODoc::pagesDidChange()
{
    auto pages = document_->pageCount();
    // The map is ordered by index, so queued pages are taken from the lowest up, stopping at the
    // first one not yet loaded. With pages 2 and 7 queued and 5 pages loaded, page 2's updates run
    // and page 7's keep waiting.
    while (!pendingUpdates_.empty() && pendingUpdates_.begin()->first < pages) {
        auto index = pendingUpdates_.begin()->first;
        auto updates = std::move(pendingUpdates_.begin()->second);
        // The entry is taken out before its updates run, so each update runs once even if one of
        // them leads back into pagesDidChange.
        pendingUpdates_.erase(pendingUpdates_.begin());
        // No update is passed, so this call never queues anything again; the updates get whatever
        // size the backend gives now.
        auto page = getPage(index, nullptr);
        for (auto& update : updates)
            update(page);
    }
}

}  // namespace vexo
