#pragma once

namespace orvanta {

// The storage kind of an AppFile. Only device files have a URL.
enum AppFileType : int {
    AppFileTypeLocal = 0,
    AppFileTypeBox = 1,
    AppFileTypeDropbox = 2,
    AppFileTypeGoogleDrive = 3,
};

}  // namespace orvanta
