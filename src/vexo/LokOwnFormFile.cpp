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
// Its text output in UTF-8 and "\n", whatever the locale: without them the
// text filter writes in the locale's encoding, and under a C locale turns all
// but ASCII into question marks.
constexpr const char* TextExportOptions = "UTF8,LF,,,";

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
    // Bytes that are not what they announce (a byte order mark followed by
    // something else) cannot be opened: the office would misread them too.
    if (extension == "csv") {
        csv_ = CsvFile::read(std::move(bytes));
        if (!csv_)
            return std::string();
        imported = csv_->flatSpreadsheet();
    } else {
        text_ = PlainTextFile::read(std::move(bytes));
        if (!text_)
            return std::string();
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

// The office's text of the document, as it would write it.
std::optional<std::string> LokOwnFormFile::officeText(LokEngine& engine)
{
    auto exported = engine.importFile("txt");
    if (!document_.doc->saveAs(LokKit::fileUrl(exported).c_str(), "txt", TextExportOptions)) {
        LokKit::takeString(engine.office()->getError());
        return std::nullopt;
    }
    auto bytes = LokKit::readBytes(exported);
    std::error_code ignored;
    std::filesystem::remove(exported, ignored);
    return bytes;
}

void LokOwnFormFile::rememberImport(LokEngine& engine)
{
    if (text_) {
        if (auto exported = officeText(engine))
            text_->setOfficeBaseline(*exported);
        return;
    }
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
        for (auto& field : row.fields)
            values.push_back(field.value);
    }
}

bool LokOwnFormFile::writes(const std::string& extension) const
{
    return (csv_ && extension == "csv") || (text_ && extension == "txt");
}

bool LokOwnFormFile::save(const std::string& target, std::string& error, LokEngine& engine)
{
    // The file is written in the encoding it was read in, and only when that
    // encoding was told for certain and holds the text; otherwise in UTF-8
    // once the user has said so, or not at all. A copy elsewhere (a
    // converted one) holds all in UTF-8 where the own encoding cannot.
    failure_.reset();
    bool own = target == document_.path;
    bool certain = csv_ ? csv_->isEncodingCertain() : text_->isEncodingCertain();
    bool utf8 = !own || utf8Allowed_;
    if (own && !certain && !utf8) {
        failure_ = ErrorEncodingUncertain;
        error = "The file's encoding could not be told for certain.";
        return false;
    }
    std::optional<std::string> bytes;
    std::optional<CsvFile::Cells> cells;
    std::optional<std::string> exported;
    bool inUtf8 = false;
    if (csv_) {
        cells = officeCells(engine);
        if (!cells) {
            error = "The sheet could not be written.";
            return false;
        }
        bytes = certain ? csv_->write(csvCellsAsRead_, *cells) : std::nullopt;
        if (!bytes && utf8) {
            bytes = csv_->writeInUtf8(csvCellsAsRead_, *cells);
            inUtf8 = true;
        }
    } else {
        exported = officeText(engine);
        if (!exported) {
            error = "The text could not be written.";
            return false;
        }
        bytes = certain ? text_->fromOfficeText(*exported) : std::nullopt;
        if (!bytes && utf8) {
            bytes = text_->fromOfficeTextInUtf8(*exported);
            inUtf8 = true;
        }
    }
    if (!bytes) {
        failure_ = ErrorEncodingCannotHold;
        error = "The file's encoding (" + (csv_ ? csv_->encoding() : text_->encoding()) + ") cannot hold the text.";
        return false;
    }
    if (!platform::FileManager::defaultManager().createFileAtPath(target, *bytes)) {
        error = "The file could not be written.";
        return false;
    }
    // What is saved at the document's own path is what later saves keep, in
    // the encoding it was written in.
    if (own) {
        if (csv_) {
            if (auto saved = inUtf8 ? CsvFile::read(*bytes) : csv_->reread(*bytes)) {
                csv_ = std::move(saved);
                csvCellsAsRead_ = std::move(*cells);
            }
        } else if (auto saved = inUtf8 ? PlainTextFile::read(*bytes) : text_->reread(*bytes)) {
            text_ = std::move(saved);
            text_->setOfficeBaseline(*exported);
        }
    }
    return true;
}

}  // namespace vexo
