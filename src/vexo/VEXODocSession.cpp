/*
 * Ties one backend document to a file record. start opens the working copy through the library's
 * backend with a listener whose callbacks hold the session weakly, then wraps the result in a
 * VEXODoc. Progress and error reports update the loaded page count, the loading flag and the last
 * error. They also give the file state its first-page notice, release waiting thumbnails, and
 * reach the progress and error blocks and the change observers. Saves go through saveTo, which
 * tells the file state of a successful working-copy save; once close has run, listener reports and
 * queued blocks are ignored.
 */
#include "vexo/VEXODocSession.h"

#include "vexo/Backend.h"
#include "vexo/TULKFileState.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocumentSettings.h"
#include "vexo/VEXOLib.h"

#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vexo {

namespace {

// Longest side of a thumbnail, in pixels.
constexpr int ThumbnailSide = 320;

}  // namespace

std::shared_ptr<VEXODocSession> VEXODocSession::sessionForFileState(std::shared_ptr<TULKFileState> fileState,
    std::shared_ptr<VEXOLib> lib, std::shared_ptr<VEXODocumentSettings> docSettings)
{
    // Refuses a missing record or library, a library without a backend, or a record with an empty
    // working-copy path. Missing settings are replaced with defaults.
    if (!fileState || !lib || !lib->backend() || fileState->absoluteInternalPath().empty())
        return nullptr;
    if (!docSettings)
        docSettings = std::make_shared<VEXODocumentSettings>();
    auto session = std::make_shared<VEXODocSession>(std::move(fileState), std::move(lib), std::move(docSettings));
    // start uses weak_from_this, so it runs only once make_shared has given the session an owner.
    // Inside the constructor it would capture an empty weak pointer.
    session->start();
    return session;
}

VEXODocSession::VEXODocSession(std::shared_ptr<TULKFileState> fileState, std::shared_ptr<VEXOLib> lib,
    std::shared_ptr<VEXODocumentSettings> docSettings)
    : fileState_(std::move(fileState))
    , lib_(std::move(lib))
    , docSettings_(std::move(docSettings))
{
}

VEXODocSession::~VEXODocSession()
{
    // A session dropped without the user closing it (a preview that went away)
    // frees the document but leaves the working copy to its record.
    if (document_ && !document_->isClosed())
        document_->close();
}

void VEXODocSession::start()
{
    BackendDocument::Listener listener;
    // Each listener callback holds the session weakly, so the backend document never keeps it
    // alive; a callback arriving after the session is gone does nothing.
    auto weak = weak_from_this();
    listener.progress = [weak](std::int64_t pages, bool complete) {
        if (auto self = weak.lock())
            self->onProgress(pages, complete);
    };
    listener.error = [weak](int code) {
        if (auto self = weak.lock())
            self->onError(code);
    };
    listener.modified = [weak](bool) {
        if (auto self = weak.lock())
            self->notifyObservers();
    };
    listener.link = [weak](const std::string& url) {
        auto self = weak.lock();
        if (self && self->linkHandler_)
            self->linkHandler_(url);
    };
    listener.marks = [weak](const EditMarks& marks) {
        auto self = weak.lock();
        // Edit marks and redraws are dropped once the session is closed; link reports still reach
        // the link handler.
        if (self && !self->closed_ && self->editMarksHandler_)
            self->editMarksHandler_(marks);
    };
    listener.redrawn = [weak](std::optional<PageMark> region) {
        auto self = weak.lock();
        if (self && !self->closed_ && self->redrawHandler_)
            self->redrawHandler_(region);
    };
    auto path = fileState_->absoluteInternalPath();
    document_ = lib_->backend()->open(path, std::move(listener));
    auto type = fileState_->docType();
    // A record with no type, or an unsupported one, falls back to the type of the working copy's
    // extension.
    if (type < 0 || type == DocTypeUnsupported)
        type = VEXODoc::docTypeFromFileExtension(path);
    doc_ = std::make_shared<VEXODoc>(document_, type);
}

void VEXODocSession::onProgress(std::int64_t pages, bool complete)
{
    // Reports after close are ignored, so neither the file state nor the blocks hear anything
    // more.
    if (closed_)
        return;
    pages_ = pages;
    loadingComplete_ = complete;
    // The doc first runs the page updates that were waiting for pages now loaded; everyone else
    // hears of the progress after that.
    doc_->pagesDidChange();
    // The first time at least one page has loaded, the file state is told once, and thumbnails
    // asked for before then are rendered.
    if (pages >= 1 && !firstPageReported_) {
        firstPageReported_ = true;
        fileState_->sessionDidLoadFirstPage(shared_from_this());
        renderThumbnails();
    }
    if (progressBlock_)
        progressBlock_(pages, complete);
    notifyObservers();
}

void VEXODocSession::onError(int code)
{
    if (closed_)
        return;
    lastError_ = code;
    // Records whether this error reached a block; setErrorBlock later replays it only when it did
    // not.
    errorDelivered_ = static_cast<bool>(errorBlock_);
    if (errorBlock_)
        errorBlock_(code);
    // With no page loaded there can be no thumbnail, so waiting completions get nullptr. An error
    // after pages have loaded leaves them alone.
    if (pages_ == 0)
        failThumbnails();
    notifyObservers();
}

void VEXODocSession::notifyObservers()
{
    // Iterates over a copy, so an observer may add or remove observers. One removed by an earlier
    // observer in the same pass is skipped by the count check.
    auto observers = observers_;
    for (auto& [token, observer] : observers) {
        if (observers_.count(token))
            observer();
    }
}

void VEXODocSession::setProgressBlock(ProgressBlock block)
{
    progressBlock_ = std::move(block);
    // Each call bumps the generation, so a replay queued for an earlier block does nothing once
    // another block has replaced it.
    auto generation = ++progressGeneration_;
    // There is nothing to replay until a page has loaded or loading has finished.
    if (!progressBlock_ || (pages_ == 0 && !loadingComplete_))
        return;
    // The state is read when the queued turn runs, not when it is queued, so the block sees the
    // latest pages and loading flag.
    platform::MainQueue::main().async([weak = weak_from_this(), generation] {
        auto self = weak.lock();
        if (self && !self->closed_ && self->progressGeneration_ == generation && self->progressBlock_)
            self->progressBlock_(self->pages_, self->loadingComplete_);
    });
}

void VEXODocSession::setErrorBlock(ErrorBlock block)
{
    errorBlock_ = std::move(block);
    // Only a recorded error that no block has seen is replayed. It is marked delivered first, so a
    // second call does not queue it again.
    if (!errorBlock_ || !lastError_ || errorDelivered_)
        return;
    errorDelivered_ = true;
    platform::MainQueue::main().async([weak = weak_from_this(), code = *lastError_] {
        auto self = weak.lock();
        if (self && !self->closed_ && self->errorBlock_)
            self->errorBlock_(code);
    });
}

void VEXODocSession::createThumbnail(ThumbnailCompletion completion)
{
    // A closed session, or one whose load failed before any page, answers nullptr on a later
    // main-queue turn, never inside this call.
    if (closed_ || (lastError_ && pages_ == 0)) {
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(nullptr); });
        return;
    }
    pendingThumbnails_.push_back(std::move(completion));
    // Before page 0 has loaded the completion waits; onProgress renders it together with the first
    // page.
    if (pages_ >= 1)
        renderThumbnails();
}

void VEXODocSession::renderThumbnails()
{
    if (pendingThumbnails_.empty())
        return;
    // The batch is moved out before rendering, so thumbnails asked for meanwhile start a batch of
    // their own.
    auto completions = std::move(pendingThumbnails_);
    pendingThumbnails_.clear();
    // A page 0 without a known size renders as a square.
    auto size = document_->pageSize(0).value_or(PageSize { 1, 1 });
    // A long page (a sheet of many rows) shows its top, as tall as a
    // portrait page, rather than all of it too small to read.
    constexpr double TallestAspect = 2;
    size.height = std::min(size.height, std::max(size.width, 1.0) * TallestAspect);
    // The longest side is scaled to ThumbnailSide. A 612 x 792 page gives scale 320/792, about
    // 0.404, and a 247 x 320 image. A sheet 800 wide and 5000 tall is first cut to 1600 tall,
    // giving 160 x 320.
    double scale = ThumbnailSide / std::max({ size.width, size.height, 1.0 });
    int width = std::max(1, static_cast<int>(std::lround(size.width * scale)));
    // Each side is at least one pixel, even for a page far longer one way than the other.
    int height = std::max(1, static_cast<int>(std::lround(size.height * scale)));
    // Every completion in the batch gets the same image pointer.
    document_->renderRegion(0, { 0, 0, size.width, size.height }, width, height,
        [completions = std::move(completions)](std::shared_ptr<platform::Image> image) {
            for (auto& completion : completions)
                completion(image);
        });
}

void VEXODocSession::failThumbnails()
{
    auto completions = std::move(pendingThumbnails_);
    pendingThumbnails_.clear();
    // Each completion gets nullptr on a later main-queue turn of its own.
    for (auto& completion : completions)
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(nullptr); });
}

void VEXODocSession::saveInternalAndOnCompletion(SaveCompletion completion)
{
    // Only whether the result was SaveResultSaved is passed on; the error code is dropped.
    saveTo(fileState_->absoluteInternalPath(),
        [completion = std::move(completion)](int result, int) { completion(result == SaveResultSaved); });
}

void VEXODocSession::saveTo(const std::string& path, ResultCompletion completion)
{
    // A save counts as a working-copy save only when its path string equals the working-copy path
    // exactly; another spelling of the same file does not count.
    bool workingCopy = path == fileState_->absoluteInternalPath();
    auto done = [weak = weak_from_this(), workingCopy, completion = std::move(completion)](int result, int error) {
        auto self = weak.lock();
        // The file state hears of the save before the caller's completion runs. The completion
        // still runs after the session is gone.
        if (self && workingCopy && result == SaveResultSaved)
            self->fileState_->sessionDidSaveDoc(self);
        completion(result, error);
    };
    // The working copy is written with the backend's plain save; any other path goes through
    // saveTo.
    if (workingCopy)
        document_->save(std::move(done));
    else
        document_->saveTo(path, std::move(done));
}

void VEXODocSession::saveAndCopyBack(SaveAndCopyBackCompletion completion)
{
    saveTo(fileState_->absoluteInternalPath(),
        [weak = weak_from_this(), completion = std::move(completion)](int result, int error) {
            auto self = weak.lock();
            // A failed save, a session that is gone, or a record with no copy back pending ends
            // here. copiedBack is then true exactly when the save succeeded.
            if (!self || result != SaveResultSaved || !self->fileState_->requiresCopyBack()) {
                completion(result, error, result == SaveResultSaved);
                return;
            }
            // Only the copy back's outcome is passed on, because the save itself has already
            // succeeded.
            self->fileState_->sessionRequestedCopyBackOnCompletion(
                [completion](bool copied) { completion(SaveResultSaved, ErrorNone, copied); });
        });
}

void VEXODocSession::documentWasShown()
{
    if (!closed_)
        fileState_->sessionDidShowDoc(shared_from_this());
}

void VEXODocSession::close()
{
    if (closed_)
        return;
    // Set first, so listener reports and queued blocks triggered by the steps below are already
    // ignored.
    closed_ = true;
    document_->close();
    // Waiting thumbnails get nullptr, and the blocks are cleared so that nothing else reaches
    // them.
    failThumbnails();
    progressBlock_ = nullptr;
    errorBlock_ = nullptr;
    fileState_->sessionDidClose();
    // Observers hear of the close once; then all of them are dropped.
    notifyObservers();
    observers_.clear();
}

void VEXODocSession::closeDiscardingChanges()
{
    if (closed_)
        return;
    // sessionDidDiscardChanges comes before sessionDidClose.
    fileState_->sessionDidDiscardChanges();
    close();
}

int VEXODocSession::addChangeObserver(ChangeObserver observer)
{
    // Tokens count up from 1, so 0 never names an observer.
    observers_[++nextObserver_] = std::move(observer);
    return nextObserver_;
}

void VEXODocSession::removeChangeObserver(int token)
{
    observers_.erase(token);
}

}  // namespace vexo
