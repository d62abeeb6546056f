#pragma once

#include "vexo/EngineTypes.h"
#include "vexo/LokCallbackBridge.h"
#include "vexo/LokKit.h"
#include "vexo/LokOwnFormFile.h"
#include "vexo/LokPageRenderer.h"
#include "vexo/LokSheetClipboard.h"
#include "vexo/LokSheets.h"
#include "vexo/LokSlides.h"
#include "vexo/LokTyping.h"

#include <memory>
#include <string>
#include <vector>

namespace vexo {

class LokEngine;

// The engine thread's side of a document: the office's document and what is
// known of it there. Only the engine thread touches it.
class LokEngineDocument {
public:
    ~LokEngineDocument() { close(); }

    void close();

    // Reads the pages (text documents) or parts (any other) and their sizes.
    void countPages();

    // Posts a mouse event at a point of a page into the user's view; clicks
    // counts the presses of a double or triple click.
    void mouse(int type, PagePoint point, int modifiers = 0, int clicks = 1);

    // Writes the document to target: in its own form for the own-form files,
    // else with the office's filter for the extension.
    bool save(const std::string& target, const std::string& extension, std::string& error, LokEngine& engine);
    bool saveAs(const std::string& target, const std::string& extension, std::string& error, lok::Office* office);

    // After a save of a sheet: its cell cursor into the written file.
    void keepCellCursor(const std::string& target, const std::string& format);

    std::string path;
    lok::Document* doc = nullptr;
    LokEngine* engine = nullptr;
    int type = LOK_DOCTYPE_OTHER;
    bool bgra = true;
    std::vector<PageRect> pages;  // in twips
    std::unique_ptr<LokCallbackBridge> bridge;

    LokTyping typing { *this };
    LokSlides slides { *this };
    LokSheets sheets { *this };
    LokOwnFormFile ownForm { *this };
    LokSheetClipboard clipboard { *this };
    LokPageRenderer renderer { *this };
};

}  // namespace vexo
