/*
 * A TULKFileState for tests. It appends one word per session callback to calls, so a test can
 * compare the order of events, and it answers the state queries from public fields the test sets.
 * A save marks a copy-back as pending. A copy-back request either calls its completion at once
 * with copyBackSucceeds, clearing the pending mark only on success, or, with holdCopyBack set,
 * keeps the completion in pendingCopyBack for the test to call later. Discarding changes also
 * clears the pending mark.
 */
#pragma once

#include "vexo/TULKFileState.h"

#include "platform/base/Error.h"

#include <optional>
#include <string>
#include <vector>

namespace vexo::test {

// Records the calls a session makes; answers copy-back requests with a result
// the test chooses (or keeps the completion for the test to call).
class FakeFileState : public TULKFileState {
public:
    explicit FakeFileState(std::string path, int docType = 5)
        : path_(std::move(path))
        , docType_(docType)
    {
    }

    void sessionDidLoadFirstPage(const std::shared_ptr<TULKDocSession>&) override { calls.push_back("firstPage"); }
    void sessionDidShowDoc(const std::shared_ptr<TULKDocSession>&) override { calls.push_back("shown"); }
    void sessionDidSaveDoc(const std::shared_ptr<TULKDocSession>&) override
    {
        calls.push_back("saved");
        copyBackPending = true;
    }
    void sessionRequestedCopyBackOnCompletion(CopyBackCompletion completion) override
    {
        calls.push_back("copyBack");
        if (holdCopyBack) {
            pendingCopyBack = std::move(completion);
            return;
        }
        if (copyBackSucceeds)
            copyBackPending = false;
        completion(copyBackSucceeds);
    }
    void sessionDidDiscardChanges() override
    {
        calls.push_back("discarded");
        copyBackPending = false;
    }
    void sessionDidClose() override { calls.push_back("closed"); }

    std::string absoluteInternalPath() const override { return path_; }
    int docType() const override { return docType_; }
    // Keeps only the text after the last slash: "/tmp/x/Lines.docx" gives "Storage/Lines.docx".
    // With no slash, rfind's npos plus one wraps to 0 and the whole path is kept.
    std::string displayPath() const override { return "Storage/" + path_.substr(path_.rfind('/') + 1); }
    bool isReadonly() const override { return readonly; }
    bool requiresCopyBack() const override { return copyBackPending; }
    std::optional<platform::Error> copyBackError() const override { return lastCopyBackError; }
    std::optional<platform::Error> writeRefusal() const override { return refusal; }

    std::vector<std::string> calls;
    bool readonly = false;
    bool copyBackPending = false;
    bool copyBackSucceeds = true;
    bool holdCopyBack = false;
    CopyBackCompletion pendingCopyBack;
    std::optional<platform::Error> lastCopyBackError;
    std::optional<platform::Error> refusal;

private:
    std::string path_;
    int docType_;
};

}  // namespace vexo::test
