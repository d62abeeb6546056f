#pragma once

#include "vexo/CsvFile.h"
#include "vexo/PlainTextFile.h"

#include <optional>
#include <string>

namespace vexo {

class LokEngine;
class LokEngineDocument;

// A comma-separated or plain text file is handed to the office in a form of
// our own and written back in its own form (see CsvFile, PlainTextFile).
// Engine thread only.
class LokOwnFormFile {
public:
    explicit LokOwnFormFile(LokEngineDocument& document)
        : document_(document)
    {
    }

    // What the office opens in place of the file at path: nothing when it
    // opens the file itself, an empty string when the file cannot be read.
    std::optional<std::string> prepareImport(LokEngine& engine);
    // Called once the office has opened what prepareImport made.
    void rememberImport(LokEngine& engine);

    // Whether the document is a comma-separated or plain text file in a form of our own.
    bool isOwnForm() const { return csv_ || text_; }
    // Whether a save with this extension writes the file in its own form.
    bool writes(const std::string& extension) const;
    bool save(const std::string& target, std::string& error, LokEngine& engine);
    // Why the last save failed, when it was the file's encoding.
    std::optional<int> failure() const { return failure_; }
    // From now on the file may be written in UTF-8 where its own encoding
    // cannot hold the text or was not told for certain.
    void allowUtf8() { utf8Allowed_ = true; }

private:
    std::optional<CsvFile::Cells> officeCells(LokEngine& engine);
    std::optional<std::string> officeText(LokEngine& engine);

    LokEngineDocument& document_;
    std::optional<CsvFile> csv_;
    CsvFile::Cells csvCellsAsRead_;
    std::optional<PlainTextFile> text_;
    std::optional<int> failure_;
    bool utf8Allowed_ = false;
};

}  // namespace vexo
