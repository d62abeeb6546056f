/*
 * Writes a view's cell cursor into a saved .xlsx package. keep opens the package with libzip,
 * reads the sheet's worksheet XML, has withActiveCell rewrite the first sheetView's selection,
 * then replaces the entry and closes the archive so the change is written. withActiveCell searches
 * the XML as plain text rather than parsing it, so it handles only the sheetView shapes it tests
 * for and returns its input unchanged otherwise.
 */
#include "vexo/LokCellCursorFile.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>

namespace vexo {

namespace {

// The archive is discarded without writing, so an early return leaves the file as it was. Only a
// successful zip_close commits a change.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// A cell reference of one cell: one to three letters, then the row.
bool isCell(const std::string& address)
{
    // "D8" and "XFD1048576" match, while "A0", "a1" and "D8:E9" do not, so only a single uppercase
    // reference reaches the XML.
    static const std::regex cell("[A-Z]{1,3}[1-9][0-9]{0,6}");
    return std::regex_match(address, cell);
}

// The element's text with the attribute set to the value, added when missing.
std::string withAttribute(std::string element, const std::string& name, const std::string& value)
{
    // The whitespace before the name and the equals sign after it tie the match to that exact
    // attribute, so a search for activeCell does not hit activeCellId.
    std::regex attribute("\\s" + name + "=\"[^\"]*\"");
    std::smatch found;
    if (std::regex_search(element, found, attribute))
        return element.replace(found.position(0), found.length(0), " " + name + "=\"" + value + "\"");
    // A missing attribute goes before "/>" in a self-closing element, or otherwise before the
    // element's last character.
    auto end = element.rfind("/>");
    return element.insert(end == std::string::npos ? element.size() - 1 : end, " " + name + "=\"" + value + "\"");
}

}  // namespace

std::string LokCellCursorFile::withActiveCell(std::string xml, const std::string& address)
{
    if (!isCell(address))
        return xml;
    auto view = xml.find("<sheetView ");
    if (view == std::string::npos)
        view = xml.find("<sheetView>");
    if (view == std::string::npos)
        return xml;
    auto viewEnd = xml.find('>', view);
    if (viewEnd == std::string::npos)
        return xml;
    std::string selection = "<selection activeCell=\"" + address + "\" sqref=\"" + address + "\"/>";
    // For example, <sheetView workbookViewId="0"/> becomes <sheetView
    // workbookViewId="0"><selection activeCell="D8" sqref="D8"/></sheetView>.
    if (xml[viewEnd - 1] == '/') {
        // <sheetView .../> holds no selection yet.
        xml.replace(viewEnd - 1, 2, ">" + selection + "</sheetView>");
        return xml;
    }
    auto close = xml.find("</sheetView>", viewEnd);
    if (close == std::string::npos)
        return xml;
    // A <selection found only past this view's closing tag belongs to something else, so it counts
    // as none.
    auto at = xml.find("<selection", viewEnd);
    if (at == std::string::npos || at > close) {
        // After a pane, which comes first in a sheet view.
        xml.insert(close, selection);
        return xml;
    }
    auto end = xml.find("/>", at);
    // A selection that is not self-closing within the view is left alone, and the XML is returned
    // unchanged.
    if (end == std::string::npos || end > close)
        return xml;
    auto element = xml.substr(at, end + 2 - at);
    element = withAttribute(element, "activeCell", address);
    element = withAttribute(element, "sqref", address);
    // Now that sqref is a single cell, any existing activeCellId is reset to 0 so that it points
    // at that cell.
    element = std::regex_replace(element, std::regex("\\sactiveCellId=\"[^\"]*\""), " activeCellId=\"0\"");
    return xml.replace(at, end + 2 - at, element);
}

bool LokCellCursorFile::keep(const std::string& path, int sheet, const std::string& address)
{
    if (!isCell(address) || sheet < 0)
        return false;
    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(path.c_str(), 0, &error));
    if (!archive)
        return false;
    auto name = "xl/worksheets/sheet" + std::to_string(sheet + 1) + ".xml";
    zip_stat_t stat;
    zip_int64_t index = zip_name_locate(archive.get(), name.c_str(), 0);
    if (index < 0 || zip_stat_index(archive.get(), index, 0, &stat) != 0)
        return false;
    // The buffer is sized from the entry's stat, and the read must fill it exactly or nothing is
    // written.
    std::string xml(stat.size, '\0');
    zip_file_t* entry = zip_fopen_index(archive.get(), index, 0);
    if (!entry)
        return false;
    bool read = zip_fread(entry, xml.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
    zip_fclose(entry);
    if (!read)
        return false;
    auto changed = withActiveCell(xml, address);
    // If the rewrite changed nothing, the result counts as success only when the sheet already
    // names this cell as active. This separates a cell already in place from XML the rewrite could
    // not handle.
    if (changed == xml)
        return changed.find("activeCell=\"" + address + "\"") != std::string::npos;
    // The buffer is the archive's until it is closed.
    auto* copy = static_cast<char*>(std::malloc(changed.size()));
    std::memcpy(copy, changed.data(), changed.size());
    // The final argument 1 hands the malloc'd copy to libzip to free.
    zip_source_t* source = zip_source_buffer(archive.get(), copy, changed.size(), 1);
    if (!source)
        return false;
    // On failure the source has not been taken by the archive, so it is freed here.
    if (zip_file_replace(archive.get(), index, source, 0) != 0) {
        zip_source_free(source);
        return false;
    }
    // zip_close frees the archive when it succeeds, so the unique_ptr gives it up first. If the
    // close fails, the handle is discarded and the file is left as it was.
    zip_t* written = archive.release();
    if (zip_close(written) == 0)
        return true;
    zip_discard(written);
    return false;
}

}  // namespace vexo
