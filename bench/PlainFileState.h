#pragma once

#include "vexo/TULKFileState.h"

#include <memory>
#include <string>

// A document's state for a benchmark that opens a file straight from the engine:
// the file is its own working copy, and every report is ignored unless a
// benchmark overrides it.
class PlainFileState : public vexo::TULKFileState {
public:
    explicit PlainFileState(std::string path) : path_(std::move(path)) {}
    void sessionDidLoadFirstPage(const std::shared_ptr<vexo::TULKDocSession>&) override {}
    void sessionDidShowDoc(const std::shared_ptr<vexo::TULKDocSession>&) override {}
    void sessionDidSaveDoc(const std::shared_ptr<vexo::TULKDocSession>&) override {}
    void sessionRequestedCopyBackOnCompletion(CopyBackCompletion completion) override { completion(true); }
    void sessionDidDiscardChanges() override {}
    void sessionDidClose() override {}
    std::string absoluteInternalPath() const override { return path_; }
    int docType() const override { return 5; }
    std::string displayPath() const override { return path_; }
    bool isReadonly() const override { return false; }
    bool requiresCopyBack() const override { return false; }

private:
    std::string path_;
};
