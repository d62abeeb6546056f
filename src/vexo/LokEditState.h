#pragma once

#include "vexo/EditCount.h"

#include <cstdint>
#include <optional>

namespace vexo {

// Whether a document of the office holds edits its file has not received,
// from what the user did and what the office said. Every edit counts the
// moment the user makes it; an edit found later to have changed nothing (a
// cell edit cancelled, typing on a slide outside any text) is taken back.
// No office here: the rules are the document's own.
class LokEditState {
public:
    // One edit more; returns the count before it.
    std::uint64_t edited();

    // Text typed into a sheet's cell changes the document only once the cell
    // takes it (Return, Tab, a move or tap elsewhere); Escape cancels it. A
    // cell edit begun on an unchanged document and cancelled so leaves it
    // unchanged. withCommit: the text itself ends the edit (a line end or tab).
    void cellTyped(bool withCommit);
    void cellEditEnded();
    void cellEditCancelled();

    // The edit counted at before went nowhere; it is taken back unless
    // another came after it.
    void wentNowhere(std::uint64_t before);

    // The office tells of the document's change once, when its own flag
    // turns (a save through the kit leaves the flag set), and that report can
    // come well after the edit it tells of, even after the save that wrote
    // it. Edits counted here that still stand account for it; without them it
    // is an edit not seen here (a command, a form control). Its saying the
    // document is unchanged is not trusted: its first such report after
    // loading can arrive after the first typing, and a save is told by its
    // own completion.
    void officeReportedModified(bool modified);

    // The count a save asked for now writes, and its having written it.
    std::uint64_t taken() const { return edits_.taken(); }
    void saved(std::uint64_t count) { edits_.saved(count); }

    bool isModified() const { return edits_.isModified(); }

private:
    EditCount edits_;
    // While text is typed into a sheet's cell: whether it is, and the edit
    // count before it when the document was unchanged then.
    bool cellEditing_ = false;
    std::optional<std::uint64_t> cellEditBase_;
    // How many of the counted edits were taken back, never having changed the
    // document for the office.
    std::uint64_t takenBack_ = 0;
};

}  // namespace vexo
