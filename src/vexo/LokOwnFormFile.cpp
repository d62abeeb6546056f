#include "vexo/LokOwnFormFile.h"

#include "vexo/LokEngine.h"
#include "vexo/LokEngineDocument.h"

#include "platform/base/FileManager.h"

#include <filesystem>

namespace vexo {

namespace {

// The office writes its comma-separated output in UTF-8, comma and double
// quote, every value as shown, to be read back by CsvFile.
constexpr const char* CsvExportOptions = "44,34,76,1,,0,false,true,true,false,false";

}  // namespace

std::optional<std::string> LokOwnFormFile::prepareImport(LokEngine& engine)
{
    auto& path = document_.path;
    auto extension = LokKit::lowerExtension(path);
    if (extension != "csv" && extension != "txt")
        return std::nullopt;
    auto contents = platform::FileManager::defaultManager().contentsAtPath(path);
    if (!contents)
        return std::string();
    std::string bytes(contents->begin(), contents->end());
    std::string imported;
    if (extension == "csv") {
        csv_ = CsvFile::read(bytes);
        if (!csv_)
            return std::nullopt;
        imported = csv_->flatSpreadsheet();
    } else {
        text_ = PlainTextFile::read(bytes);
        if (!text_)
            return std::nullopt;
        imported = text_->officeText();
    }
    auto source = engine.importFile(extension == "csv" ? "fods" : "txt");
    if (!platform::FileManager::defaultManager().createFileAtPath(source, imported))
        return std::string();
    return source;
}

// The office's values of the sheet, as it would write them.
std::optional<CsvFile::Cells> LokOwnFormFile::officeCells(LokEngine& engine)
{
    auto exported = engine.importFile("csv");
    if (!document_.doc->saveAs(LokKit::fileUrl(exported).c_str(), "csv", CsvExportOptions)) {
        LokKit::takeString(engine.office()->getError());
        return std::nullopt;
    }
    auto bytes = LokKit::readBytes(exported);
    std::error_code ignored;
    std::filesystem::remove(exported, ignored);
    return CsvFile::cells(bytes);
}

void LokOwnFormFile::rememberImport(LokEngine& engine)
{
    if (!csv_)
        return;
    auto cells = officeCells(engine);
    if (cells) {
        csvCellsAsRead_ = std::move(*cells);
        return;
    }
    csvCellsAsRead_.clear();
    for (auto& row : csv_->rows()) {
        auto& values = csvCellsAsRead_.emplace_back();
        for (auto& field : row)
            values.push_back(field.value);
    }
}

bool LokOwnFormFile::writes(const std::string& extension) const
{
    return (csv_ && extension == "csv") || (text_ && extension == "txt");
}

bool LokOwnFormFile::save(const std::string& target, std::string& error, LokEngine& engine)
{
    std::string bytes;
    std::optional<CsvFile::Cells> cells;
    if (csv_) {
        cells = officeCells(engine);
        if (!cells) {
            error = "The sheet could not be written.";
            return false;
        }
        bytes = csv_->write(csvCellsAsRead_, *cells);
    } else {
        auto exported = engine.importFile("txt");
        if (!document_.saveAs(exported, "txt", error, engine.office()))
            return false;
        bytes = text_->fromOfficeText(LokKit::readBytes(exported));
        std::error_code ignored;
        std::filesystem::remove(exported, ignored);
    }
    if (!platform::FileManager::defaultManager().createFileAtPath(target, bytes)) {
        error = "The file could not be written.";
        return false;
    }
    // What is saved at the document's own path is what later saves keep.
    if (target == document_.path) {
        if (csv_) {
            csv_ = CsvFile::read(bytes);
            csvCellsAsRead_ = std::move(*cells);
        } else {
            text_ = PlainTextFile::read(bytes);
        }
    }
    return true;
}

}  // namespace vexo
