#pragma once

namespace orvanta {

// What the browser table shows.
enum ExplorerMode : int {
    // The rows of the current folder, with pull to refresh.
    ExplorerModeFolder = 0,
    // The storage places, without pull to refresh.
    ExplorerModeProviders = 1,
};

}  // namespace orvanta
