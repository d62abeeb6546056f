#include "ui/browser/FileAction.h"

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace orvanta {

std::shared_ptr<FileAction> FileAction::fileActionFromViewController(const std::shared_ptr<ui::ViewController>& vc)
{
    return std::make_shared<FileAction>(vc);
}

FileAction::FileAction(const std::shared_ptr<ui::ViewController>& vc)
    : vc_(vc)
{
}

// The transfers, the questions and the share menu are not in place yet: until
// they are, every operation leaves the file alone and calls nothing back, which
// is what a user who cancels would see.
void FileAction::deleteFile(const AppFileRef&, DeleteCompletion, CancelCallback) { }

void FileAction::copyFile(const AppFileRef&, FileCompletion) { }

void FileAction::renameFile(const AppFileRef&, FileCompletion) { }

void FileAction::shareFile(const AppFileRef&, const std::shared_ptr<ui::View>&) { }

}  // namespace orvanta
