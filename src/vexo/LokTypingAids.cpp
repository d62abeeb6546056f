#include "vexo/LokTypingAids.h"

#include "vexo/LokEngineDocument.h"
#include "vexo/LokKit.h"

#include <string>

namespace vexo {

void LokTypingAids::apply(LokEngineDocument& document, bool ownForm)
{
    if (document.type != LOK_DOCTYPE_TEXT)
        return;
    // The value is given, not toggled: a command the office drops (the
    // document closed before it ran) is put right by the next document.
    std::string value = ownForm ? "false" : "true";
    document.doc->postUnoCommand(".uno:OnlineAutoFormat",
        ("{\"OnlineAutoFormat\":{\"type\":\"boolean\",\"value\":" + value + "}}").c_str(), false);
}

}  // namespace vexo
