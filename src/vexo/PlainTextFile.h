#pragma once

#include "vexo/TextCodec.h"

#include <optional>
#include <string>

namespace vexo {

// A plain text file's form: its encoding, its byte order mark or the lack of
// one, its line ends and whether its last line ends in one. The office is
// given the text in one fixed form and its output is put back into this one,
// so that saving changes the text the user edited and nothing else.
class PlainTextFile {
public:
    // Nothing for a file in an encoding that is left to the office.
    static std::optional<PlainTextFile> read(const std::string& bytes);

    // What the office opens: UTF-8 with a byte order mark, lines ended by "\n".
    std::string officeText() const;
    // The office's own text output (UTF-8, with or without a byte order mark,
    // any line ends, every paragraph ended) in this file's form.
    std::string fromOfficeText(const std::string& exported) const;

    TextCodec::Encoding encoding() const { return encoding_; }
    bool hasByteOrderMark() const { return byteOrderMark_; }
    const std::string& lineEnd() const { return lineEnd_; }
    bool endsWithLineEnd() const { return finalLineEnd_; }

    // Every "\r\n" and lone "\r" made "\n".
    static std::string withNewlines(const std::string& text);

private:
    std::string text_;  // UTF-8, lines ended by "\n"
    TextCodec::Encoding encoding_ = TextCodec::Encoding::Utf8;
    bool byteOrderMark_ = false;
    std::string lineEnd_ = "\n";
    bool finalLineEnd_ = false;
};

}  // namespace vexo
