/*
 * Keeps the edit count behind isModified: each user edit counts at once, and edits later found to
 * have changed nothing are undone in the count and added to takenBack_, which
 * officeReportedModified uses to tell an unseen change from one already counted.
 */
#include "vexo/LokEditState.h"

namespace vexo {

std::uint64_t LokEditState::edited()
{
    auto before = edits_.taken();
    edits_.edited();
    return before;
}

void LokEditState::cellTyped(bool withCommit)
{
    if (withCommit) {
        cellEditEnded();
        return;
    }
    // The base is kept only for the first cell edit on an unchanged document, so a cancel returns
    // exactly there.
    if (!cellEditBase_ && !cellEditing_ && !edits_.isModified())
        cellEditBase_ = edits_.taken();
    cellEditing_ = true;
}

void LokEditState::cellEditEnded()
{
    cellEditing_ = false;
    cellEditBase_.reset();
}

void LokEditState::cellEditCancelled()
{
    if (cellEditing_ && cellEditBase_) {
        // Example: base 3, taken 5, so two edits are taken back and the count returns to 3.
        takenBack_ += edits_.taken() - *cellEditBase_;
        edits_.undoneTo(*cellEditBase_);
    }
    cellEditEnded();
}

void LokEditState::wentNowhere(std::uint64_t before)
{
    // If a later edit followed (taken is before + 2), nothing is taken back.
    if (edits_.taken() != before + 1)
        return;
    ++takenBack_;
    edits_.undoneTo(before);
}

void LokEditState::officeReportedModified(bool modified)
{
    // With every counted edit taken back, the report tells of a change not counted here.
    if (modified && edits_.taken() == takenBack_)
        edits_.edited();
}

}  // namespace vexo
