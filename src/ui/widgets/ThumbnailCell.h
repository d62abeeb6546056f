#pragma once

#include "platform/ui/AttributedString.h"

#include <string>

namespace orvanta {

// The grid cell of the document panels. Its file-name styling is shared with
// the rows of the file browser.
class ThumbnailCell {
public:
    // The name without its extension in the label's own colour, then "." and
    // the extension in light grey; a name without an extension stays plain.
    // A new value on each call.
    static ui::AttributedString grayExtension(const std::string& fileName);
};

}  // namespace orvanta
