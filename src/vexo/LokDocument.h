#pragma once

#include "vexo/BackendDocument.h"
#include "vexo/LokEditState.h"
#include "vexo/LokEngine.h"
#include "vexo/LokKit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexo {

class LokEngineDocument;

// The main thread's side of a document of the office: what is known of it so
// far. Its work runs on the engine thread, on its LokEngineDocument; what the
// office reports comes back through the document's LokCallbackBridge.
class LokDocument : public BackendDocument, public std::enable_shared_from_this<LokDocument> {
public:
    LokDocument(std::shared_ptr<LokEngine> engine, std::string path, Listener listener);
    ~LokDocument() override;

    void load();

    const std::string& path() const override { return path_; }
    std::int64_t pageCount() const override { return static_cast<std::int64_t>(pages_.size()); }
    bool isLoaded() const override { return loaded_; }
    std::optional<PageSize> pageSize(std::int64_t page) const override;
    bool isModified() const override { return edits_.isModified(); }
    bool isClosed() const override { return closed_; }
    bool isSpreadsheet() const override { return type_ == LOK_DOCTYPE_SPREADSHEET; }

    void renderRegion(std::int64_t page, PageRect region, int pixelWidth, int pixelHeight,
        RenderCompletion completion) override;
    void setDrawingScale(double pixelsPerPoint, int tilePixels) override;

    void save(ResultCompletion completion) override;
    void saveTo(const std::string& path, ResultCompletion completion) override;
    void exportPdf(const std::string& path, ResultCompletion completion) override;

    void tap(std::int64_t page, double x, double y) override;
    void drag(PagePoint from, PagePoint to) override;
    void multiClick(PagePoint at, int clicks) override;
    void pressKey(EditKey key, bool extendSelection) override;
    const EditMarks& editMarks() const override { return marks_; }
    void typeText(const std::string& utf8) override;
    void deleteBackward(int count) override;
    void selectAll() override;
    void copyText(TextCompletion completion) override;
    void pasteText(const std::string& utf8) override;
    void undo() override;
    void allowUtf8() override;

    void close() override;

    // What the office reported, on the main queue.
    void officeReportedModified(bool modified);
    void officeClickedLink(const std::string& url);
    void officeRedrew(const std::string& payload);
    void officeMovedMarks(int type, const std::string& payload);
    void recount();

    // Runs work on the main queue while the document is open.
    static void toMain(std::weak_ptr<LokDocument> weak, std::function<void(LokDocument&)> work);
    static void engineFailed(const std::weak_ptr<LokDocument>& weak, int code, const char* what) noexcept;

private:
    void onEngine(std::function<void(LokEngineDocument&)> work, LokEngine::Kind kind = LokEngine::Kind::Office,
        int failureCode = ErrorEngineFailed);
    void cellTyped(bool withCommit);
    void cellEditEnded();
    void cellEditCancelled();
    void editOnEngine(std::function<void(LokEngineDocument&)> work);
    void editWentNowhere(std::uint64_t before);
    static void countAndPost(std::weak_ptr<LokDocument> weak, LokEngineDocument& ed, std::function<void()> then = {});
    static void postPages(std::weak_ptr<LokDocument> weak, const LokEngineDocument& ed, bool complete);
    void setPages(std::vector<PageRect> rects, bool complete);
    void showPart(std::int64_t part);
    std::optional<PageMark> toPageMark(const PageRect& rect) const;
    void publishMarks();
    void reportError(int code);
    void publishModified();
    void write(const std::string& target, int mode, ResultCompletion completion);

    std::shared_ptr<LokEngine> engine_;
    std::string path_;
    Listener listener_;
    std::shared_ptr<LokEngineDocument> engineDocument_;
    std::vector<PageSize> pages_;
    // What the office last reported, in its twips.
    std::vector<PageRect> pageRects_;
    int type_ = LOK_DOCTYPE_OTHER;
    std::int64_t currentPart_ = 0;
    std::optional<PageRect> caret_;
    bool caretVisible_ = true;
    std::optional<PageRect> cellCursor_;
    bool cellCursorHidden_ = false;
    std::vector<PageRect> selection_;
    EditMarks marks_;
    bool loaded_ = false;
    // The office reports the modified state only when it changes, and a save
    // through the kit does not clear it, so the document counts edits itself.
    LokEditState edits_;
    bool reportedModified_ = false;
    bool closed_ = false;
    bool recountQueued_ = false;
};

}  // namespace vexo
