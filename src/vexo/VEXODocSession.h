#pragma once

#include "vexo/EngineTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Image;
}

namespace vexo {

class BackendDocument;
class TULKFileState;
class VEXODoc;
class VEXODocumentSettings;
class VEXOLib;

// One open document: the working copy of a file record, loaded by the library's
// backend. It reports to its file state as TULKFileState describes. Every member
// runs on the main thread; blocks and completions run on the main queue.
//
// The session holds its file state and its library strongly; the file state
// holds the session weakly, and whoever shows the document holds the session.
class VEXODocSession : public std::enable_shared_from_this<VEXODocSession> {
public:
    using ProgressBlock = std::function<void(std::int64_t pages, bool loaded)>;
    using ErrorBlock = std::function<void(int code)>;
    using SaveCompletion = std::function<void(bool saved)>;
    using SaveAndCopyBackCompletion = std::function<void(int result, int error, bool copiedBack)>;
    using ThumbnailCompletion = std::function<void(std::shared_ptr<platform::Image> image)>;
    using LinkHandler = std::function<void(const std::string& url)>;
    using EditMarksHandler = std::function<void(const EditMarks& marks)>;
    using ChangeObserver = std::function<void()>;
    // Page images the renderer keeps between renders, by page index.
    using Bitmaps = std::vector<std::shared_ptr<platform::Image>>;

    // Starts loading the record's working copy. Nothing when the record or the
    // library is missing or the record names no working copy; a missing or
    // unreadable working copy is reported through the error block.
    static std::shared_ptr<VEXODocSession> sessionForFileState(std::shared_ptr<TULKFileState> fileState,
        std::shared_ptr<VEXOLib> lib, std::shared_ptr<VEXODocumentSettings> docSettings);

    VEXODocSession(std::shared_ptr<TULKFileState> fileState, std::shared_ptr<VEXOLib> lib,
        std::shared_ptr<VEXODocumentSettings> docSettings);
    ~VEXODocSession();
    VEXODocSession(const VEXODocSession&) = delete;
    VEXODocSession& operator=(const VEXODocSession&) = delete;

    const std::shared_ptr<TULKFileState>& fileState() const { return fileState_; }
    const std::shared_ptr<VEXODoc>& doc() const { return doc_; }
    const std::shared_ptr<VEXOLib>& lib() const { return lib_; }
    const std::shared_ptr<VEXODocumentSettings>& docSettings() const { return docSettings_; }

    // An image of page 0, fitted into 320 x 320 pixels, once page 0 has loaded;
    // nullptr when the document fails to load, the session closes first, or
    // rendering fails.
    void createThumbnail(ThumbnailCompletion completion);

    // Saves the working copy (sessionDidSaveDoc follows a successful save), then
    // calls completion with whether it saved. No copy back is asked for.
    void saveInternalAndOnCompletion(SaveCompletion completion);

    // Saves the document in its own format at path. A save to the working copy
    // itself counts as a save of the working copy (sessionDidSaveDoc), without a
    // copy back.
    void saveTo(const std::string& path, ResultCompletion completion);

    // The blocks get the current state on a later turn when it is already known,
    // and every change after that.
    void setProgressBlock(ProgressBlock block);
    void setErrorBlock(ErrorBlock block);

    const Bitmaps& bitmaps() const { return bitmaps_; }
    void setBitmaps(Bitmaps bitmaps) { bitmaps_ = std::move(bitmaps); }

    // For the engine's screens.
    std::int64_t loadedPages() const { return pages_; }
    bool loadingComplete() const { return loadingComplete_; }
    std::optional<int> lastError() const { return lastError_; }
    bool isClosed() const { return closed_; }
    // The user's save: saves the working copy, then asks the file state for a
    // copy back when it says one is pending. copiedBack is true when none was
    // needed.
    void saveAndCopyBack(SaveAndCopyBackCompletion completion);
    void documentWasShown();
    // Ends the session: the document closes and the file state hears
    // sessionDidClose. Later saves are refused.
    void close();
    // Ends the session dropping its changes, saved ones not yet copied back
    // included: the file state hears sessionDidDiscardChanges, then the close.
    void closeDiscardingChanges();
    void setLinkHandler(LinkHandler handler) { linkHandler_ = std::move(handler); }
    // Runs whenever the caret, cell cursor or selection moves.
    void setEditMarksHandler(EditMarksHandler handler) { editMarksHandler_ = std::move(handler); }
    // Runs when the engine has redrawn pages after an edit took effect.
    // The region is that of BackendDocument::Listener::redrawn.
    void setRedrawHandler(std::function<void(std::optional<PageMark> region)> handler)
    {
        redrawHandler_ = std::move(handler);
    }
    const std::function<void(std::optional<PageMark>)>& redrawHandler() const { return redrawHandler_; }
    // Runs after every change of pages, loading, modified state or error.
    int addChangeObserver(ChangeObserver observer);
    void removeChangeObserver(int token);

private:
    void start();
    void onProgress(std::int64_t pages, bool complete);
    void onError(int code);
    void notifyObservers();
    void renderThumbnails();
    void failThumbnails();

    std::shared_ptr<TULKFileState> fileState_;
    std::shared_ptr<VEXOLib> lib_;
    std::shared_ptr<VEXODocumentSettings> docSettings_;
    std::shared_ptr<BackendDocument> document_;
    std::shared_ptr<VEXODoc> doc_;
    ProgressBlock progressBlock_;
    ErrorBlock errorBlock_;
    LinkHandler linkHandler_;
    EditMarksHandler editMarksHandler_;
    std::function<void(std::optional<PageMark>)> redrawHandler_;
    std::map<int, ChangeObserver> observers_;
    int nextObserver_ = 0;
    std::vector<ThumbnailCompletion> pendingThumbnails_;
    Bitmaps bitmaps_;
    std::int64_t pages_ = 0;
    bool loadingComplete_ = false;
    bool firstPageReported_ = false;
    std::optional<int> lastError_;
    bool errorDelivered_ = false;
    bool closed_ = false;
    unsigned progressGeneration_ = 0;
};

}  // namespace vexo
