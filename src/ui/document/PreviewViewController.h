#pragma once

#include "ui/home/Switchable.h"

#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "vexo/TULKViewRendererDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class CollectionView;
class CollectionViewFlowLayout;
class ImageView;
class Label;
class LayoutConstraint;
class View;
}  // namespace ui

namespace vexo {
class TULKDocErrorHandler;
class TULKViewRenderer;
class VEXODoc;
class VEXODocSession;
class VEXODocumentSettings;
class VEXODocumentViewController;
class VEXOSlideShowViewController;
}  // namespace vexo

namespace orvanta {

class AppFileState;
class FileAction;
class HomePanelSwitcher;

// The screen a home panel pushes over itself for a file whose engine session is
// open: the file's facts in the colour of its type, a horizontal strip of page
// images drawn by the engine's renderer, a page indicator, and the buttons for
// back, copy, rename, delete, share, print and slide show. A tap on a page
// closes the preview and opens the document screen on that page.
//
// Made for one session and never reused; it leaves through the switcher's
// backToLastSegue (back, a page tap, a confirmed delete).
class PreviewViewController : public ui::ViewController,
                              public ui::CollectionViewDataSource,
                              public ui::CollectionViewDelegate,
                              public vexo::TULKViewRendererDelegate,
                              public Switchable {
public:
    static constexpr const char* StoryboardName = "preview";
    static constexpr const char* SceneIdentifier = "preview";
    static constexpr const char* PageCellIdentifier = "Page";
    static constexpr double PreviewMaxPageAspect = 8.0;
    static constexpr double PreviewStripHorizontalMargin = 60;

    // Where the preview takes its document settings from; the application's
    // default settings unless a test puts another source in place.
    using SettingsSource = std::function<std::shared_ptr<vexo::VEXODocumentSettings>()>;

    // Registers the storyboard "preview" with its one scene "preview".
    static void registerStoryboard();

    // A new preview for an open session, with its own file action.
    static std::shared_ptr<PreviewViewController> viewControllerForSession(
        const std::shared_ptr<vexo::VEXODocSession>& session);

    // The size as shown: one decimal, a full stop, and "bytes", "KB" or "MB",
    // the same in every language.
    static std::string fileSizeText(std::int64_t bytes);

    std::string className() const override { return "PreviewViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;

    // The page strip.
    int numberOfSectionsInCollectionView(ui::CollectionView& collectionView) override;
    int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // The renderer's view of the strip; the bitmaps live in the session.
    void iteratePages(const PageVisitor& visitor) override;
    ui::Point contentOffset() const override;
    double zoomScale() const override { return 1.0; }
    vexo::VEXODocSession::Bitmaps bitmaps() const override;
    void setBitmaps(vexo::VEXODocSession::Bitmaps bitmaps) override;
    std::shared_ptr<ui::View> view() override { return ui::ViewController::view(); }

    // Switchable; the switcher is kept weakly.
    std::shared_ptr<HomePanelSwitcher> switcher() const override { return switcher_.lock(); }
    void setSwitcher(const std::shared_ptr<HomePanelSwitcher>& switcher) override { switcher_ = switcher; }

    // Actions; the sender is the tapped button.
    void backButtonWasTapped(const std::shared_ptr<ui::Button>& sender);
    void copyButtonWasTapped(const std::shared_ptr<ui::Button>& sender);
    void renameButtonWasTapped(const std::shared_ptr<ui::Button>& sender);
    void deleteButtonWasTapped(const std::shared_ptr<ui::Button>& sender);
    void shareButtonWasTapped(const std::shared_ptr<ui::Button>& sender);
    void printButtonWasTapped(const std::shared_ptr<ui::Button>& sender);
    void slideShowButtonWasTapped(const std::shared_ptr<ui::Button>& sender);

    // Own steps.
    void setNumPages(std::int64_t numPages);
    void addNewPages();
    void layoutDocArea();
    void updatePageIndicator();
    // What the session reports: the page count so far and whether loading is done.
    void progress(std::int64_t pages, bool loadingComplete);

    // State.
    const std::shared_ptr<vexo::VEXODocSession>& session() const { return session_; }
    void setSession(std::shared_ptr<vexo::VEXODocSession> session) { session_ = std::move(session); }
    const std::shared_ptr<vexo::TULKDocErrorHandler>& errorHandler() const { return errorHandler_; }
    const std::shared_ptr<vexo::TULKViewRenderer>& renderer() const { return renderer_; }
    std::int64_t numPages() const { return numPages_; }
    bool loadingComplete() const { return loadingComplete_; }
    std::int64_t numRepresentedPages() const { return numRepresentedPages_; }
    std::int64_t currentPage() const { return currentPage_; }
    bool docAreaNeedsLayout() const { return docAreaNeedsLayout_; }
    const std::shared_ptr<FileAction>& fileAction() const { return fileAction_; }
    void setFileAction(std::shared_ptr<FileAction> fileAction) { fileAction_ = std::move(fileAction); }
    std::shared_ptr<vexo::VEXOSlideShowViewController> slideShow() const { return slideShow_.lock(); }
    bool actionInProgress() const { return actionInProgress_; }
    void setSettingsSource(SettingsSource source) { settingsSource_ = std::move(source); }

    // Outlets, connected by the scene; held weakly.
    std::weak_ptr<ui::ImageView> lastViewedIcon;
    std::weak_ptr<ui::ImageView> fileSizeIcon;
    std::weak_ptr<ui::Label> lastViewed;
    std::weak_ptr<ui::Label> fileSize;
    std::weak_ptr<ui::ImageView> docType;
    std::weak_ptr<ui::Label> fileName;
    std::weak_ptr<ui::Label> filePath;
    std::weak_ptr<ui::View> documentArea;
    std::weak_ptr<ui::CollectionView> collectionView;
    std::weak_ptr<ui::LayoutConstraint> collectionViewHeight;
    std::weak_ptr<ui::LayoutConstraint> collectionViewWidth;
    std::weak_ptr<ui::CollectionViewFlowLayout> layout;
    std::weak_ptr<ui::Label> pages;
    std::weak_ptr<ui::Button> slideShowButtonTablet;
    std::weak_ptr<ui::Button> slideShowButtonPhone;
    std::weak_ptr<ui::Button> shareButtonPhone;
    std::weak_ptr<ui::Button> shareButtonTablet;
    std::weak_ptr<ui::Button> printButtonPhone;
    std::weak_ptr<ui::Button> printButtonTablet;
    // The scene's own buttons, for its layout.
    std::weak_ptr<ui::Button> backButton;
    std::weak_ptr<ui::Button> copyButton;
    std::weak_ptr<ui::Button> renameButton;
    std::weak_ptr<ui::Button> deleteButton;

private:
    std::shared_ptr<vexo::VEXODoc> doc() const;
    std::shared_ptr<AppFileState> record() const;
    void showFileName(const std::string& displayPath);
    // Asks the current renderer for a full pass on the next turn of the queue.
    void forceRenderLater();

    std::shared_ptr<vexo::VEXODocSession> session_;
    std::shared_ptr<vexo::TULKDocErrorHandler> errorHandler_;
    std::shared_ptr<vexo::TULKViewRenderer> renderer_;
    std::int64_t numPages_ = 0;
    bool loadingComplete_ = false;
    std::int64_t numRepresentedPages_ = 0;
    std::int64_t currentPage_ = 0;
    bool docAreaNeedsLayout_ = true;
    std::shared_ptr<FileAction> fileAction_;
    std::weak_ptr<vexo::VEXOSlideShowViewController> slideShow_;
    bool actionInProgress_ = false;
    std::weak_ptr<HomePanelSwitcher> switcher_;
    SettingsSource settingsSource_;
};

}  // namespace orvanta
