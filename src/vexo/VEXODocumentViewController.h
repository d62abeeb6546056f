#pragma once

#include "vexo/EngineTypes.h"
#include "vexo/TULKHandlerInfo.h"

#include "platform/base/Url.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ui {
class Button;
class ScrollView;
class ScrollViewDelegate;
class ToolbarRow;
}

namespace vexo {

struct PageTile;
class TULKDocErrorHandler;
class TULKPasteboard;
class VEXODocSession;
class VEXODocumentSettings;
class VEXOPageView;

// The document screen: the pages one below the other, typing at the cursor,
// Save, Done and a button for each handler the application installed. Closing
// it ends the session and unwinds to "vexo_unwindAction:".
class VEXODocumentViewController : public ui::ViewController {
public:
    // Brings up the save dialog over presenting. saved, when given, runs once
    // the chosen file is written and the dialog has gone; never when the user
    // cancels or the save fails.
    using SaveHandler = std::function<void(const std::shared_ptr<ui::ViewController>& presenting,
        const std::string& name, const std::shared_ptr<VEXODocSession>& session, std::function<void()> saved)>;
    using SendHandler = std::function<void(const TULKHandlerInfo& info, std::function<void()> done)>;
    using OpenUrlHandler = std::function<void(const std::shared_ptr<ui::ViewController>& controller, const platform::Url& url)>;

    static constexpr const char* UnwindAction = "vexo_unwindAction:";

    // Nothing without a session or for one that has closed.
    static std::shared_ptr<VEXODocumentViewController> viewControllerForSession(
        const std::shared_ptr<VEXODocSession>& session, std::int64_t openOnPage);

    VEXODocumentViewController(std::shared_ptr<VEXODocSession> session, std::int64_t openOnPage);
    ~VEXODocumentViewController() override;
    std::string className() const override { return "VEXODocumentViewController"; }

    bool documentHasBeenModified() const;
    // Changes in the document not saved yet, or saved ones whose copy back to
    // the user's file is still pending.
    bool hasUnsavedWork() const;
    // A picture or a PDF: the office cannot write it back as it was, so it is
    // shown, not edited, and never saved over its file.
    bool showsOnly() const;
    const std::shared_ptr<VEXODocSession>& session() const { return session_; }

    void setSaveAsHandler(SaveHandler handler) { saveAsHandler_ = std::move(handler); }
    void setSaveToHandler(SaveHandler handler) { saveToHandler_ = std::move(handler); }
    void setSavePdfHandler(SaveHandler handler) { savePdfHandler_ = std::move(handler); }
    void setOpenInHandler(SendHandler handler) { openInHandler_ = std::move(handler); }
    void setShareHandler(SendHandler handler) { shareHandler_ = std::move(handler); }
    void setOpenPdfInHandler(SendHandler handler) { openPdfInHandler_ = std::move(handler); }
    void setOpenUrlHandler(OpenUrlHandler handler) { openUrlHandler_ = std::move(handler); }
    void setPasteboard(std::shared_ptr<TULKPasteboard> pasteboard) { pasteboard_ = std::move(pasteboard); }
    void setSettings(std::shared_ptr<VEXODocumentSettings> settings) { settings_ = std::move(settings); }
    const std::shared_ptr<VEXODocumentSettings>& settings() const { return settings_; }

    // Editing, for the keyboard and the menu. The screen takes the keyboard
    // when it appears and whenever a page is tapped; Return starts a new
    // paragraph (or commits a spreadsheet's cell). Where typing goes shows as
    // the caret ("caret"), or a spreadsheet's cell cursor ("cellCursor"), with
    // the selection over the pages ("selection"), and the pages scroll to keep
    // the caret in view as it moves.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void deleteForward() override;
    bool moveCaret(ui::CaretMovement movement, bool extendSelection) override;
    bool tabKey() override;
    // Escape leaves a spreadsheet's cell without keeping what was typed.
    bool accessibilityPerformEscape() override;
    // Movement and the keys that edit, as the engine takes them.
    bool pressKey(EditKey key, bool extendSelection);
    void copy();
    void cut();
    void paste();
    // Takes back the document's last change.
    void undo();
    void selectAll();
    void tapPage(std::int64_t page, double x, double y);
    // A drag over a page selects from where it began to where it ended.
    void dragPage(PagePoint from, PagePoint to);
    // A double click selects the word there, a triple click the paragraph.
    void multiClickPage(PagePoint at, int clicks);
    const EditMarks& editMarks() const { return marks_; }

    // The pages fit the window's width (a sheet shows its cells at their own
    // size) times the zoom, which Ctrl with plus, minus, zero or the wheel
    // changes; the point zoomed about stays where it is.
    bool zoom(ui::ZoomChange change, std::optional<ui::Point> at) override;
    double zoomScale() const { return zoom_; }
    // Whether tiles asked of the engine have yet to come back.
    bool isDrawing() const { return tilesInFlight_ > 0; }

    bool canBecomeFirstResponder() const override;
    bool canInsertText() const override;
    bool canPerformEditAction(ui::EditAction action) const override;
    void performEditAction(ui::EditAction action) override;

    // The buttons' actions.
    void save();
    void done();
    // Ends the session as Done does once the user has chosen to leave the
    // unsaved typing, for a caller that then dismisses the screen itself: saved
    // changes still waiting for their copy back stay with the file state.
    void closeSessionForReplacement();
    void saveAs();
    void saveTo();
    void savePdf();
    void openIn();
    void share();
    void openPdfIn();

    // The button with that accessibility identifier, when it shows.
    std::shared_ptr<ui::Button> buttonWithIdentifier(const std::string& identifier) const;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void buildToolbar();
    // Offers the actions the toolbar has no room for in a menu anchored on More.
    void showOverflowMenu(const std::vector<std::shared_ptr<ui::Button>>& hidden, ui::Button& more);
    // Where a menu or sheet of the action's is anchored: its button, or More
    // while the button is in the overflow.
    std::shared_ptr<ui::View> anchorFor(const std::string& identifier) const;
    void layoutPages();
    // View points per page point.
    double pageScale(std::int64_t page) const;
    // A point in a page's view, in the page's points.
    PagePoint pagePoint(std::int64_t page, ui::Point point) const;
    // Draws the tiles of the pages that show, and those half a screen ahead,
    // that are not drawn yet or are stale; lets go of the others.
    void renderPages();
    void renderTile(std::int64_t page, const PageTile& tile);
    // Draws again what shows of the region (every page without one), once the
    // engine has taken an edit or reported it redrawn.
    void refreshPages(std::optional<PageMark> region = std::nullopt);
    void showEditMarks(const EditMarks& marks);
    void layoutEditMarks();
    // Scrolls the least that brings the caret (or the cell cursor) into view.
    // Only the user's own moves scroll: a caret the engine places on opening
    // leaves the screen on the page it opened at.
    void followCaret();
    std::optional<ui::Rect> frameOfMark(const PageMark& mark) const;
    void closeSession(bool discardChanges);
    void showLoadFailure();
    void showError(int code);
    // A failed save of the working copy, with why when the file system shows it.
    void showSaveError(int code);
    void askToSaveInUtf8(int code, bool closeWhenCopied);
    // Saves the working copy and copies it back to the user's file; with
    // closeWhenCopied the screen closes once the changes reached the file.
    void saveAndCopyBack(bool closeWhenCopied);
    // Why the copy back failed, or, for a file another program changed, the
    // question whether to write over it.
    void showCopyBackFailure(bool closeWhenCopied);
    std::string documentName() const;
    std::string sendFolder() const;
    void send(const SendHandler& handler, const std::string& identifier, bool pdf);

    std::shared_ptr<VEXODocSession> session_;
    std::int64_t openOnPage_;
    std::shared_ptr<VEXODocumentSettings> settings_;
    std::shared_ptr<TULKPasteboard> pasteboard_;
    std::shared_ptr<TULKDocErrorHandler> errorHandler_;
    SaveHandler saveAsHandler_, saveToHandler_, savePdfHandler_;
    SendHandler openInHandler_, shareHandler_, openPdfInHandler_;
    OpenUrlHandler openUrlHandler_;
    std::shared_ptr<ui::ToolbarRow> toolbar_;
    std::map<std::string, std::shared_ptr<ui::Button>> buttons_;
    std::shared_ptr<ui::ScrollView> pages_;
    std::vector<std::shared_ptr<VEXOPageView>> pageViews_;
    EditMarks marks_;
    std::shared_ptr<ui::View> caretView_;
    std::shared_ptr<ui::View> caretHaloView_;
    std::shared_ptr<ui::View> cellCursorView_;
    std::vector<std::shared_ptr<ui::View>> selectionViews_;
    // Once the user has typed or moved, the pages follow the caret; a caret
    // not yet brought into view (its page had yet to grow) is followed at the
    // next layout.
    bool followsCaret_ = false;
    bool followPending_ = false;
    double zoom_ = 1;
    // Per page, the tiles kept: drawn (or being drawn) at the page's scale.
    struct TileState {
        bool current = false;
        std::uint64_t request = 0;
        bool inFlight = false;
        int pixelWidth = 0;
        int pixelHeight = 0;
    };
    struct PageTiles {
        double scale = 0;
        double pixelScale = 0;
        std::map<std::int64_t, TileState> tiles;
    };
    std::map<std::int64_t, PageTiles> tiles_;
    std::uint64_t tileRequests_ = 0;
    int tilesInFlight_ = 0;
    bool tilesHeldBack_ = false;
    std::shared_ptr<ui::ScrollViewDelegate> scrollObserver_;
    int observer_ = 0;
    bool shownOnce_ = false;
    bool loadFailureShown_ = false;
    bool closing_ = false;
};

}  // namespace vexo
