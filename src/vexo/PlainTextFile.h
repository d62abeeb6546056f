#pragma once

#include "vexo/TextFileLines.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

// A plain text file as it was read: its bytes, encoding, byte order mark and
// each line's own end. The office is given the text in one fixed form and its
// output is put back into this one: a line nobody edited is written from the
// bytes read, whatever the office did to it (split a long line, turned a
// control character into something else), and only edited lines are written
// from the office, in the file's own encoding.
class PlainTextFile {
public:
    // Nothing for bytes that are not what they announce (broken UTF-16).
    static std::optional<PlainTextFile> read(std::string bytes);
    // What was saved in this file's encoding, read back in it.
    std::optional<PlainTextFile> reread(std::string bytes) const;

    // What the office opens: UTF-8 with a byte order mark, lines ended by
    // "\n", control characters shown as their pictures (U+2400 on), which
    // the office neither drops nor turns into line breaks.
    std::string officeText() const;

    // The office's text output of officeText() right after opening it: the
    // lines it made of each line read are matched through it.
    void setOfficeBaseline(const std::string& exported);

    // The office's text output now (UTF-8, with or without a byte order
    // mark, any line ends, every paragraph ended) in this file's form. A line
    // that comes back as it was read is written from the bytes read with its
    // own end; an edited line keeps the end of the line it replaces, a new
    // line takes the file's usual one, and the last line ends in one only if
    // the file's last line did. Nothing when the file's encoding cannot hold
    // an edited character.
    std::optional<std::string> fromOfficeText(const std::string& exported) const;
    // The same in UTF-8, every line from its text (for a copy that must hold
    // what the file's own encoding cannot).
    std::string fromOfficeTextInUtf8(const std::string& exported) const;

    const std::string& encoding() const { return file_.detection().encoding; }
    // Whether the encoding was told for certain; a guess is not written back.
    bool isEncodingCertain() const { return file_.detection().confident; }
    bool hasByteOrderMark() const { return file_.detection().byteOrderMarkLength > 0; }
    const std::string& lineEnd() const { return file_.usualEnd(); }
    bool endsWithLineEnd() const { return file_.endsWithLineEnd(); }

private:
    explicit PlainTextFile(TextFileLines file);
    std::string pictured(const std::string& text) const;
    std::string unpictured(std::string_view text) const;
    std::optional<std::string> write(const std::string& exported, const TextCodec& codec, bool keepBytes) const;

    TextFileLines file_;
    // Whether control characters go to the office as pictures: not when the
    // file holds pictures of its own, which would come back as controls.
    bool pictures_ = true;
    // The office's lines for the file as read, and for each the file's line
    // it is (part of); NoLine past what could be matched.
    std::vector<std::string> baseline_;
    std::vector<std::size_t> baselineSource_;
};

}  // namespace vexo
