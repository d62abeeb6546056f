#include "vexo/LokTypingAids.h"

#include "vexo/LokEngineDocument.h"
#include "vexo/LokKit.h"

#include <string>

namespace vexo {

void LokTypingAids::apply(LokEngineDocument& document, bool ownForm)
{
    if (document.type == LOK_DOCTYPE_SPREADSHEET) {
        // Setting a sheet up for drawing (initializeForRendering, just done)
        // turns the office's AutoInput on, for every sheet at once; its
        // command has no value, it only switches. So one switch here leaves
        // it off while a comma-separated file is the last sheet opened, and
        // the next other sheet opened has it on again.
        if (ownForm)
            document.doc->postUnoCommand(".uno:AutoComplete", nullptr, false);
        return;
    }
    if (document.type != LOK_DOCTYPE_TEXT)
        return;
    // The value is given, not toggled: a command the office drops (the
    // document closed before it ran) is put right by the next document.
    std::string value = ownForm ? "false" : "true";
    document.doc->postUnoCommand(".uno:OnlineAutoFormat",
        ("{\"OnlineAutoFormat\":{\"type\":\"boolean\",\"value\":" + value + "}}").c_str(), false);
}

}  // namespace vexo
