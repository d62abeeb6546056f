#pragma once

#include "vexo/Backend.h"
#include "vexo/EditCount.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <tuple>
#include <vector>

namespace vexo {

// How a scripted document behaves. The defaults give a loaded one-page A4
// document whose content is the file's bytes and whose saves succeed.
//
// Its text is edited as in a plain editor, with the cursor after the last
// character at first. It stands on page 0 in a grid of TextLeft/TextTop
// points' margin, CharWidth per character and LineHeight per line, which is
// where its caret and selection marks are reported.
struct ScriptedDocumentScript {
    std::int64_t pageCount = 1;
    PageSize pageSize { 595, 842 };
    // Sizes of the first pages, overriding pageSize for those.
    std::vector<PageSize> pageSizes;
    // Page counts reported, one a turn of the main queue, before the final
    // (pageCount, complete) report.
    std::vector<std::int64_t> loadSteps;
    // When set, loading moves on only through ScriptedDocument::advanceLoading().
    bool holdLoading = false;
    // Reported instead of loading when not 0.
    int openError = 0;
    bool modified = false;
    // (result, error) of each save or saveTo in turn, then of each export; once
    // used up, (0, 0).
    std::deque<std::pair<int, int>> saveResults;
    std::deque<std::pair<int, int>> exportResults;
    // The document's text; by default the file's bytes.
    std::optional<std::string> content;
    // A tap on one of these pages reports its link.
    std::map<std::int64_t, std::string> links;
    // Pages that are sheets of cells.
    bool spreadsheet = false;
};

class ScriptedDocument : public BackendDocument, public std::enable_shared_from_this<ScriptedDocument> {
public:
    static constexpr double TextLeft = 72;
    static constexpr double TextTop = 72;
    static constexpr double CharWidth = 6;
    static constexpr double LineHeight = 12;

    ScriptedDocument(std::string path, ScriptedDocumentScript script, Listener listener);

    void start();

    const std::string& path() const override { return path_; }
    std::int64_t pageCount() const override { return reportedPages_; }
    bool isLoaded() const override { return loaded_; }
    std::optional<PageSize> pageSize(std::int64_t page) const override;
    bool isModified() const override { return edits_.isModified(); }

    void renderRegion(std::int64_t page, PageRect region, int pixelWidth, int pixelHeight,
        RenderCompletion completion) override;
    void save(ResultCompletion completion) override;
    void saveTo(const std::string& path, ResultCompletion completion) override;
    void exportPdf(const std::string& path, ResultCompletion completion) override;
    void tap(std::int64_t page, double x, double y) override;
    void drag(PagePoint from, PagePoint to) override;
    // Two clicks select the word, three the line.
    void multiClick(PagePoint at, int clicks) override;
    bool isSpreadsheet() const override { return script_.spreadsheet; }
    void pressKey(EditKey key, bool extendSelection) override;
    const EditMarks& editMarks() const override { return marks_; }
    void typeText(const std::string& utf8) override;
    void deleteBackward(int count) override;
    void selectAll() override;
    void copyText(TextCompletion completion) override;
    void pasteText(const std::string& utf8) override;
    void undo() override;
    void allowUtf8() override { utf8Allowed_ = true; }
    bool utf8Allowed() const { return utf8Allowed_; }
    void close() override;
    bool isClosed() const override { return closed_; }

    // For tests: move a held load on by one report; take an edit (true) or
    // match the file again (false) as far as the modified state goes; report
    // an error; inspect what the engine was asked to do.
    void advanceLoading();
    void setModified(bool modified);
    void reportError(int code);
    // Reports the pages redrawn, as an engine that takes edits in its own
    // time does once it has.
    void reportRedrawn(std::optional<PageMark> region = std::nullopt);
    // Reports marks as the engine would (a spreadsheet's cell cursor, say).
    void reportMarks(EditMarks marks);
    // The selected text's byte range [first, second) and the cursor's offset.
    std::pair<std::size_t, std::size_t> selectionRange() const;
    std::size_t cursor() const { return caret_; }
    const std::string& content() const { return content_; }
    int saveCount() const { return saveCount_; }
    const std::vector<std::string>& savedPaths() const { return savedPaths_; }
    const std::vector<std::string>& exportedPaths() const { return exportedPaths_; }
    int renderCount() const { return renderCount_; }
    // Every region asked for, in order, with its page.
    const std::vector<std::pair<std::int64_t, PageRect>>& renderedRegions() const { return renderedRegions_; }

private:
    void post(std::function<void(ScriptedDocument&)> task);
    void report(std::int64_t pages, bool complete);
    std::pair<int, int> nextResult(std::deque<std::pair<int, int>>& results);
    int write(const std::string& path, const std::string& bytes, int result, int error, ResultCompletion completion);
    // Text editing: offsets are byte offsets at character boundaries.
    void replaceSelection(const std::string& utf8);
    void moveCursor(std::size_t to, bool select);
    std::size_t offsetAt(double x, double y) const;
    std::size_t offsetInLine(std::size_t lineStart, std::size_t column) const;
    PageRect rectBetween(std::size_t from, std::size_t to) const;
    void publishMarks();
    // Tells the listener when the modified state has changed.
    void publishModified();

    std::string path_;
    ScriptedDocumentScript script_;
    Listener listener_;
    std::string content_;
    std::size_t nextStep_ = 0;
    std::int64_t reportedPages_ = 0;
    bool loaded_ = false;
    bool failed_ = false;
    EditCount edits_;
    bool reportedModified_ = false;
    bool closed_ = false;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    bool utf8Allowed_ = false;
    // The content and cursor before each change, for undo.
    std::vector<std::tuple<std::string, std::size_t, std::size_t>> undoable_;
    EditMarks marks_;
    int saveCount_ = 0;
    int renderCount_ = 0;
    std::vector<std::pair<std::int64_t, PageRect>> renderedRegions_;
    std::vector<std::string> savedPaths_;
    std::vector<std::string> exportedPaths_;
};

// Documents defined by tests: fast, deterministic, driven by the main queue.
class ScriptedBackend : public Backend {
public:
    std::shared_ptr<BackendDocument> open(const std::string& path, BackendDocument::Listener listener) override;
    void whenStarted(std::function<void()> started) override;
    std::optional<platform::Exception> startFailure() const override { return startFailure_; }

    // Starting ends at once unless held; a held start ends with finishStart,
    // which also says whether it failed.
    void holdStart() { startHeld_ = true; }
    void finishStart(std::optional<platform::Exception> failure = std::nullopt);

    // The script for documents opened at path; others use the default script.
    void script(const std::string& path, ScriptedDocumentScript script);
    void setDefaultScript(ScriptedDocumentScript script);

    std::shared_ptr<ScriptedDocument> lastDocument() const;
    int openCount() const { return openCount_; }

private:
    std::map<std::string, ScriptedDocumentScript> scripts_;
    ScriptedDocumentScript defaultScript_;
    std::weak_ptr<ScriptedDocument> last_;
    int openCount_ = 0;
    bool startHeld_ = false;
    std::optional<platform::Exception> startFailure_;
    std::vector<std::function<void()>> waitingForStart_;
};

}  // namespace vexo
