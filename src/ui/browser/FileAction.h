#pragma once

#include "storage/AppFile.h"

#include <functional>
#include <memory>

namespace ui {
class View;
class ViewController;
}  // namespace ui

namespace orvanta {

// Delete, copy, rename and share one file on behalf of one screen. The browser
// table and each preview own one, made for themselves when they load.
//
// The operations are virtual so that a screen's owner (and a test) can put
// another implementation in place with the screen's setFileAction.
class FileAction : public std::enable_shared_from_this<FileAction> {
public:
    using DeleteCompletion = std::function<void(bool ok)>;
    using CancelCallback = std::function<void()>;
    using FileCompletion = std::function<void(const AppFileRef& destination)>;

    static std::shared_ptr<FileAction> fileActionFromViewController(const std::shared_ptr<ui::ViewController>& vc);

    explicit FileAction(const std::shared_ptr<ui::ViewController>& vc);
    virtual ~FileAction() = default;

    // Asks first. onCompletion gets the result of the deletion once it was
    // tried; onCancel runs when the user declines. Both may be empty.
    virtual void deleteFile(const AppFileRef& file, DeleteCompletion onCompletion, CancelCallback onCancel);
    // onCompletion runs only after a successful copy or move, with the
    // destination; it may be empty.
    virtual void copyFile(const AppFileRef& file, FileCompletion onCompletion);
    virtual void renameFile(const AppFileRef& file, FileCompletion onCompletion);
    // The share menu, anchored on sender.
    virtual void shareFile(const AppFileRef& file, const std::shared_ptr<ui::View>& sender);

    std::shared_ptr<ui::ViewController> vc() const { return vc_.lock(); }
    void setVc(const std::shared_ptr<ui::ViewController>& vc) { vc_ = vc; }

private:
    std::weak_ptr<ui::ViewController> vc_;
};

}  // namespace orvanta
