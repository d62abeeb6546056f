#include "vexo/LokEngineDocument.h"

#include "vexo/LokCellCursorFile.h"
#include "vexo/LokEngine.h"
#include "vexo/LokSaveFormat.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <utility>

namespace vexo {

namespace {

// The nearest format the office writes for extensions it has no filter of its own for.
std::string familyFormat(const std::string& extension)
{
    static const std::vector<std::pair<std::vector<std::string>, std::string>> families {
        { { "docm", "dotx", "dotm" }, "docx" },
        { { "dot" }, "doc" },
        { { "xlsm", "xltx", "xltm", "xlsb" }, "xlsx" },
        { { "xlt" }, "xls" },
        { { "pptm", "potx", "potm", "ppsx", "ppsm" }, "pptx" },
        { { "pot", "pps" }, "ppt" },
        { { "jpeg", "jpe" }, "jpg" },
        { { "tif" }, "tiff" },
    };
    for (auto& [members, format] : families) {
        if (std::find(members.begin(), members.end(), extension) != members.end())
            return format;
    }
    return {};
}

}  // namespace

void LokEngineDocument::close()
{
    if (!doc)
        return;
    doc->registerCallback(nullptr, nullptr);
    delete doc;
    doc = nullptr;
    bridge.reset();
    sheets.close();
    slides.close();
    // The office leaves the lock file it keeps beside an open document behind;
    // it goes with the document. Only a regular file of that name is removed.
    auto lock = std::filesystem::path(path).parent_path()
        / (".~lock." + std::filesystem::path(path).filename().string() + "#");
    std::error_code ignored;
    if (!path.empty() && std::filesystem::is_regular_file(std::filesystem::symlink_status(lock, ignored)))
        std::filesystem::remove(lock, ignored);
}

void LokEngineDocument::countPages()
{
    auto previousParts = pages.size();
    pages.clear();
    if (type == LOK_DOCTYPE_TEXT) {
        std::istringstream rects(LokKit::takeString(doc->getPartPageRectangles()));
        std::string rect;
        while (std::getline(rects, rect, ';')) {
            PageRect page;
            char comma;
            std::istringstream values(rect);
            if (values >> page.x >> comma >> page.y >> comma >> page.width >> comma >> page.height)
                pages.push_back(page);
        }
        return;
    }
    int parts = doc->getParts();
    constexpr double MaxPartTwips = LokKit::MaxPartTwips;
    if (type == LOK_DOCTYPE_PRESENTATION) {
        // Every slide of a presentation has the presentation's one size;
        // the slide shown is left as it is.
        long width = 0, height = 0;
        doc->getDocumentSize(&width, &height);
        if (static_cast<std::size_t>(parts) != previousParts)
            slides.slidesMoved();
        for (int part = 0; part < parts; ++part)
            pages.push_back({ 0, 0, std::clamp(double(width), 1.0, MaxPartTwips),
                std::clamp(double(height), 1.0, MaxPartTwips) });
        return;
    }
    // Going to another sheet in the user's view ends the cell being typed
    // there (the next key would start the cell afresh): other sheets are
    // measured in the view made to measure them, when there is one.
    int current = doc->getPart();
    int shownView = doc->getView();
    int otherView = type == LOK_DOCTYPE_SPREADSHEET ? sheets.probeView() : -1;
    for (int part = 0; part < parts; ++part) {
        long width = 0, height = 0;
        if (part == current || otherView < 0) {
            if (doc->getPart() != part)
                doc->setPart(part);
            doc->getDocumentSize(&width, &height);
        } else {
            doc->setView(otherView);
            if (doc->getPart() != part)
                doc->setPart(part);
            doc->getDocumentSize(&width, &height);
            doc->setView(shownView);
        }
        PageRect page { 0, 0, double(width), double(height) };
        if (type == LOK_DOCTYPE_SPREADSHEET)
            page = sheets.sheetArea(part, page);
        double most = type == LOK_DOCTYPE_SPREADSHEET ? double(LokKit::MaxSheetTwips) : MaxPartTwips;
        pages.push_back({ 0, 0, std::clamp(page.width, 1.0, most), std::clamp(page.height, 1.0, most) });
    }
    if (parts > 0 && doc->getPart() != current)
        doc->setPart(std::clamp(current, 0, parts - 1));
}

void LokEngineDocument::mouse(int type, PagePoint point, int modifiers, int clicks)
{
    if (point.page < 0 || point.page >= static_cast<std::int64_t>(pages.size()))
        return;
    slides.toUserView();
    int x = static_cast<int>(pages[point.page].x + point.x * LokKit::TwipsPerPoint);
    int y = static_cast<int>(pages[point.page].y + point.y * LokKit::TwipsPerPoint);
    doc->postMouseEvent(type, x, y, std::max(1, clicks), 1, modifiers);
}

bool LokEngineDocument::save(const std::string& target, const std::string& extension, std::string& error,
    LokEngine& engine)
{
    if (!ownForm.writes(extension)) {
        // A .doc that holds RTF stays RTF.
        bool rtf = extension == "doc" && LokSaveFormat::holdsRtf(path);
        return saveAs(target, rtf ? "rtf" : extension, error, engine.office());
    }
    return ownForm.save(target, error, engine);
}

bool LokEngineDocument::saveAs(const std::string& target, const std::string& extension, std::string& error,
    lok::Office* office)
{
    if (doc->saveAs(LokKit::fileUrl(target).c_str(), extension.c_str(), nullptr)) {
        keepCellCursor(target, extension);
        return true;
    }
    // Written as its family's document, a template or slide show is then
    // marked as what its extension names.
    auto family = familyFormat(extension);
    if (!family.empty() && doc->saveAs(LokKit::fileUrl(target).c_str(), family.c_str(), nullptr)) {
        keepCellCursor(target, family);
        if (LokSaveFormat::markKind(target, extension))
            return true;
        error = "The file could not be marked as ." + extension + ".";
        return false;
    }
    error = LokKit::takeString(office->getError());
    return false;
}

// The saved sheet opens where the user left its cell cursor. Should the file
// not take it, the save still stands: only the cursor is lost.
void LokEngineDocument::keepCellCursor(const std::string& target, const std::string& format)
{
    if (type != LOK_DOCTYPE_SPREADSHEET || format != "xlsx" || !bridge)
        return;
    std::string address;
    {
        std::lock_guard lock(bridge->mutex);
        address = bridge->cellAddress;
    }
    LokCellCursorFile::keep(target, doc->getPart(), address);
}

}  // namespace vexo
