#pragma once

#include <cstdint>

namespace vexo {

// Whether a document holds edits its own file has not received. Every edit
// taken moves one count on; a save remembers the count it was asked at, and
// once it has written, the document is unmodified only if no edit came after
// that. So typing while a save is under way keeps the document modified.
class EditCount {
public:
    // One edit more.
    void edited() { ++taken_; }
    // The count a save asked for now writes.
    std::uint64_t taken() const { return taken_; }
    // The save asked at that count has written.
    void saved(std::uint64_t count)
    {
        if (count > saved_)
            saved_ = count;
    }
    // The edits after count were all taken back (a cell edit cancelled): if
    // the file held the document as it was at count, it holds it again.
    void undoneTo(std::uint64_t count)
    {
        if (saved_ == count)
            saved_ = taken_;
    }
    // The document is as its file has it (freshly loaded, say).
    void markUnmodified() { saved_ = taken_; }
    bool isModified() const { return saved_ != taken_; }

private:
    std::uint64_t taken_ = 0;
    std::uint64_t saved_ = 0;
};

}  // namespace vexo
