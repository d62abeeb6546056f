#pragma once

#include "vexo/TextCodec.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

// A plain text file's form: its encoding, its byte order mark or the lack of
// one, each line's own line end and whether its last line ends in one. The
// office is given the text in one fixed form and its output is put back into
// this one, so that saving changes the text the user edited and nothing else.
class PlainTextFile {
public:
    // Nothing for a file in an encoding that is left to the office.
    static std::optional<PlainTextFile> read(const std::string& bytes);

    // What the office opens: UTF-8 with a byte order mark, lines ended by "\n".
    std::string officeText() const;
    // The office's own text output (UTF-8, with or without a byte order mark,
    // any line ends, every paragraph ended) in this file's form. A line that
    // comes back as it was read keeps its own line end, an edited line keeps
    // the end of the line it replaces, a new line takes the file's usual one,
    // and the last line ends in one only if the file's last line did.
    std::string fromOfficeText(const std::string& exported) const;

    TextCodec::Encoding encoding() const { return encoding_; }
    bool hasByteOrderMark() const { return byteOrderMark_; }
    // The line end the file uses most ("\n" when it has none): new lines take it.
    const std::string& lineEnd() const { return lineEnd_; }
    bool endsWithLineEnd() const { return finalLineEnd_; }

private:
    struct Line {
        std::size_t start = 0;
        std::size_t length = 0;     // without the end
        std::size_t endLength = 0;  // only a last line may have no end
    };
    std::string_view lineText(const Line& line) const { return std::string_view(text_).substr(line.start, line.length); }
    std::string_view lineEndOf(const Line& line) const
    {
        return std::string_view(text_).substr(line.start + line.length, line.endLength);
    }

    std::string text_;  // UTF-8, as read
    std::vector<Line> lines_;
    TextCodec::Encoding encoding_ = TextCodec::Encoding::Utf8;
    bool byteOrderMark_ = false;
    std::string lineEnd_ = "\n";
    bool finalLineEnd_ = false;
};

}  // namespace vexo
