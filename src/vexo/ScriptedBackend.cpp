#include "vexo/ScriptedBackend.h"

#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vexo {

namespace {

std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

}  // namespace

ScriptedDocument::ScriptedDocument(std::string path, ScriptedDocumentScript script, Listener listener)
    : path_(std::move(path))
    , script_(std::move(script))
    , listener_(std::move(listener))
    , modified_(script_.modified)
{
}

void ScriptedDocument::start()
{
    std::error_code ignored;
    if (!script_.openError && !std::filesystem::exists(path_, ignored))
        script_.openError = ErrorFileNotFound;
    content_ = script_.content ? *script_.content : readFile(path_).value_or("");
    if (!script_.holdLoading) {
        for (std::size_t i = 0; i <= script_.loadSteps.size(); ++i)
            post([](ScriptedDocument& doc) { doc.advanceLoading(); });
    }
}

void ScriptedDocument::post(std::function<void(ScriptedDocument&)> task)
{
    platform::MainQueue::main().async([weak = weak_from_this(), task = std::move(task)] {
        auto self = weak.lock();
        if (self && !self->closed_)
            task(*self);
    });
}

void ScriptedDocument::advanceLoading()
{
    if (loaded_ || failed_ || closed_)
        return;
    if (script_.openError) {
        failed_ = true;
        if (listener_.error)
            listener_.error(script_.openError);
        return;
    }
    if (nextStep_ < script_.loadSteps.size()) {
        report(std::max(reportedPages_, script_.loadSteps[nextStep_++]), false);
        return;
    }
    loaded_ = true;
    report(std::max(reportedPages_, script_.pageCount), true);
}

void ScriptedDocument::report(std::int64_t pages, bool complete)
{
    reportedPages_ = pages;
    if (listener_.progress)
        listener_.progress(pages, complete);
}

std::optional<PageSize> ScriptedDocument::pageSize(std::int64_t page) const
{
    if (page < 0 || page >= reportedPages_)
        return std::nullopt;
    if (page < static_cast<std::int64_t>(script_.pageSizes.size()))
        return script_.pageSizes[page];
    return script_.pageSize;
}

void ScriptedDocument::renderRegion(std::int64_t page, PageRect, int pixelWidth, int pixelHeight,
    RenderCompletion completion)
{
    ++renderCount_;
    std::shared_ptr<platform::Image> image;
    if (!closed_ && pageSize(page) && pixelWidth > 0 && pixelHeight > 0) {
        // White paper with a grey frame and a mark whose colour tells the page.
        image = std::make_shared<platform::Image>(pixelWidth, pixelHeight);
        auto mark = 0x203040FFu + (static_cast<std::uint32_t>(page % 200) << 24);
        for (int y = 0; y < pixelHeight; ++y) {
            for (int x = 0; x < pixelWidth; ++x) {
                bool frame = x == 0 || y == 0 || x == pixelWidth - 1 || y == pixelHeight - 1;
                bool inMark = x > pixelWidth / 4 && x < pixelWidth / 2 && y > pixelHeight / 4 && y < pixelHeight / 2;
                image->setPixel(x, y, frame ? 0x808080FFu : inMark ? mark : 0xFFFFFFFFu);
            }
        }
    }
    platform::MainQueue::main().async(
        [completion = std::move(completion), image = std::move(image)] { completion(image); });
}

std::pair<int, int> ScriptedDocument::nextResult(std::deque<std::pair<int, int>>& results)
{
    if (results.empty())
        return { SaveResultSaved, ErrorNone };
    auto result = results.front();
    results.pop_front();
    return result;
}

int ScriptedDocument::write(const std::string& path, const std::string& bytes, int result, int error,
    ResultCompletion completion)
{
    if (closed_) {
        result = SaveResultRefused;
        error = ErrorSessionClosed;
    } else if (!loaded_) {
        result = SaveResultRefused;
        error = ErrorNotLoaded;
    }
    if (result == SaveResultSaved && !writeFile(path, bytes)) {
        result = SaveResultFailed;
        error = ErrorSaveFailed;
    }
    platform::MainQueue::main().async([completion = std::move(completion), result, error] { completion(result, error); });
    return result;
}

void ScriptedDocument::save(ResultCompletion completion)
{
    ++saveCount_;
    auto [result, error] = nextResult(script_.saveResults);
    if (write(path_, content_, result, error, std::move(completion)) == SaveResultSaved) {
        savedPaths_.push_back(path_);
        if (modified_)
            setModified(false);
    }
}

void ScriptedDocument::saveTo(const std::string& path, ResultCompletion completion)
{
    ++saveCount_;
    auto [result, error] = nextResult(script_.saveResults);
    if (write(path, content_, result, error, std::move(completion)) == SaveResultSaved)
        savedPaths_.push_back(path);
}

void ScriptedDocument::exportPdf(const std::string& path, ResultCompletion completion)
{
    auto [result, error] = nextResult(script_.exportResults);
    if (write(path, "%PDF-1.4\n% scripted export\n" + content_, result, error, std::move(completion)) == SaveResultSaved)
        exportedPaths_.push_back(path);
}

void ScriptedDocument::tap(std::int64_t page, double, double)
{
    auto link = script_.links.find(page);
    if (link == script_.links.end())
        return;
    post([url = link->second](ScriptedDocument& doc) {
        if (doc.listener_.link)
            doc.listener_.link(url);
    });
}

void ScriptedDocument::typeText(const std::string& utf8)
{
    if (closed_ || utf8.empty())
        return;
    if (selectedAll_)
        content_.clear();
    selectedAll_ = false;
    content_ += utf8;
    setModified(true);
}

void ScriptedDocument::deleteBackward(int count)
{
    if (closed_)
        return;
    for (int i = 0; i < count && !content_.empty(); ++i) {
        // Drop one whole UTF-8 sequence.
        auto end = content_.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(content_[end]) & 0xC0) == 0x80)
            --end;
        content_.erase(end);
    }
    setModified(true);
}

void ScriptedDocument::selectAll()
{
    selectedAll_ = true;
}

void ScriptedDocument::copyText(TextCompletion completion)
{
    std::optional<std::string> text;
    if (!closed_ && selectedAll_)
        text = content_;
    platform::MainQueue::main().async([completion = std::move(completion), text] { completion(text); });
}

void ScriptedDocument::pasteText(const std::string& utf8)
{
    typeText(utf8);
}

void ScriptedDocument::close()
{
    closed_ = true;
}

void ScriptedDocument::setModified(bool modified)
{
    if (modified_ == modified)
        return;
    modified_ = modified;
    post([modified](ScriptedDocument& doc) {
        if (doc.listener_.modified)
            doc.listener_.modified(modified);
    });
}

void ScriptedDocument::reportError(int code)
{
    post([code](ScriptedDocument& doc) {
        if (doc.listener_.error)
            doc.listener_.error(code);
    });
}

std::shared_ptr<BackendDocument> ScriptedBackend::open(const std::string& path, BackendDocument::Listener listener)
{
    auto found = scripts_.find(path);
    auto document = std::make_shared<ScriptedDocument>(
        path, found != scripts_.end() ? found->second : defaultScript_, std::move(listener));
    document->start();
    last_ = document;
    ++openCount_;
    return document;
}

void ScriptedBackend::whenStarted(std::function<void()> started)
{
    if (startHeld_)
        waitingForStart_.push_back(std::move(started));
    else
        Backend::whenStarted(std::move(started));
}

void ScriptedBackend::finishStart(std::optional<platform::Exception> failure)
{
    startHeld_ = false;
    startFailure_ = std::move(failure);
    for (auto& started : std::exchange(waitingForStart_, {}))
        platform::MainQueue::main().async(std::move(started));
}

void ScriptedBackend::script(const std::string& path, ScriptedDocumentScript script)
{
    scripts_[path] = std::move(script);
}

void ScriptedBackend::setDefaultScript(ScriptedDocumentScript script)
{
    defaultScript_ = std::move(script);
}

std::shared_ptr<ScriptedDocument> ScriptedBackend::lastDocument() const
{
    return last_.lock();
}

}  // namespace vexo
