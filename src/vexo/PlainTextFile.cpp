#include "vexo/PlainTextFile.h"

namespace vexo {

std::string PlainTextFile::withNewlines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<PlainTextFile> PlainTextFile::read(const std::string& bytes)
{
    auto decoded = TextCodec::decode(bytes);
    if (!decoded)
        return std::nullopt;
    PlainTextFile file;
    file.encoding_ = decoded->encoding;
    file.byteOrderMark_ = decoded->byteOrderMark;
    auto& text = decoded->utf8;
    if (auto found = text.find_first_of("\r\n"); found != std::string::npos)
        file.lineEnd_ = text.compare(found, 2, "\r\n") == 0 ? "\r\n" : text.substr(found, 1);
    file.finalLineEnd_ = !text.empty() && (text.back() == '\n' || text.back() == '\r');
    file.text_ = withNewlines(text);
    return file;
}

std::string PlainTextFile::officeText() const
{
    return TextCodec::Utf8ByteOrderMark + text_;
}

std::string PlainTextFile::fromOfficeText(const std::string& exported) const
{
    std::string text = exported.compare(0, 3, TextCodec::Utf8ByteOrderMark) == 0 ? exported.substr(3) : exported;
    text = withNewlines(text);
    // The office ends every paragraph, the last one too.
    if (!finalLineEnd_ && !text.empty() && text.back() == '\n')
        text.pop_back();
    std::string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            lines += lineEnd_;
        else
            lines += c;
    }
    return TextCodec::encode(lines, encoding_, byteOrderMark_);
}

}  // namespace vexo
