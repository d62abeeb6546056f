#include "vexo/PlainTextFile.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>
#include <cstdint>

namespace vexo {

namespace {

constexpr std::size_t NoLine = static_cast<std::size_t>(-1);

// Past this many lines added or removed between two saves, or this much work
// comparing them, the lines that differ are paired by position instead: the
// result is still the user's text, only the line ends of moved lines may
// follow their places rather than the lines.
constexpr int MostEdits = 1000;
constexpr long MostSteps = 4'000'000;

// Calls `add(start, length, endLength)` for each line, split at "\r\n",
// "\n" and a lone "\r"; a last line without an end has an end of length 0,
// and text that ends in a line end has no empty line after it.
template<typename Add>
void splitLines(std::string_view text, Add add)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        std::size_t length = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        add(start, i - start, length);
        i += length - 1;
        start = i + 1;
    }
    if (start < text.size())
        add(start, text.size() - start, 0);
}

// The furthest point on diagonal k after d edits, from the furthest points
// after d - 1 (`previous`, diagonal j at j + d - 1), and whether it was
// reached by taking a line of `b` (a step down) rather than one of `a`.
// Points past either end are not taken; -1 when there is none.
std::pair<int, bool> furthestStart(const std::vector<int>& previous, int d, int k, int n, int m)
{
    int down = k < d ? previous[k + 1 + d - 1] : -1;
    if (down >= 0 && down - k > m)
        down = -1;
    int right = k > -d && previous[k - 1 + d - 1] >= 0 ? previous[k - 1 + d - 1] + 1 : -1;
    if (right > n)
        right = -1;
    return down >= right ? std::pair { down, true } : std::pair { right, false };
}

// The pairs (i, j) of lines a[i] == b[j] that a shortest way from `a` to `b`
// keeps, in order (the greedy method of Myers, 1986). Nothing when getting
// there would cost more than the limits above.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> commonLines(std::span<const std::string_view> a,
    std::span<const std::string_view> b)
{
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    std::vector<std::vector<int>> trace;  // trace[d][k + d]: furthest x on diagonal k after d edits
    long steps = 0;
    for (int d = 0; d <= n + m && d <= MostEdits; ++d) {
        auto& furthest = trace.emplace_back(2 * d + 1, -1);
        for (int k = -d; k <= d; k += 2) {
            int x = 0;
            if (d > 0) {
                x = furthestStart(trace[d - 1], d, k, n, m).first;
                if (x < 0)
                    continue;
            }
            int y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
                ++steps;
            }
            furthest[k + d] = x;
            if (++steps > MostSteps)
                return std::nullopt;
            if (x < n || y < m)
                continue;
            std::vector<std::pair<std::size_t, std::size_t>> pairs;
            for (int e = d; e >= 0; --e) {
                // Where step e's run of equal lines began, and how it got there.
                auto [start, down] = e > 0 ? furthestStart(trace[e - 1], e, x - y, n, m) : std::pair { 0, false };
                while (x > start) {
                    --x;
                    --y;
                    pairs.emplace_back(x, y);
                }
                if (down)
                    --y;
                else if (e > 0)
                    --x;
            }
            std::reverse(pairs.begin(), pairs.end());
            return pairs;
        }
    }
    return std::nullopt;
}

// For each line of `now`, the line of `before` whose end it takes, or NoLine.
// The common head and tail are trimmed first, as an edit usually leaves most
// of a file alone; between the lines kept, lines that differ are paired by
// position, so an edited line takes the end of the line it replaces.
std::vector<std::size_t> endSources(const std::vector<std::string_view>& before, const std::vector<std::string_view>& now)
{
    const std::size_t n = before.size();
    const std::size_t m = now.size();
    std::vector<std::size_t> sources(m, NoLine);
    std::size_t head = 0;
    while (head < n && head < m && before[head] == now[head]) {
        sources[head] = head;
        ++head;
    }
    std::size_t tail = 0;
    while (tail < n - head && tail < m - head && before[n - 1 - tail] == now[m - 1 - tail]) {
        sources[m - 1 - tail] = n - 1 - tail;
        ++tail;
    }
    std::span<const std::string_view> a(before.data() + head, n - head - tail);
    std::span<const std::string_view> b(now.data() + head, m - head - tail);
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    if (!a.empty() && !b.empty())
        kept = commonLines(a, b).value_or(kept);
    kept.emplace_back(a.size(), b.size());
    std::size_t i = 0, j = 0;
    for (auto [keptA, keptB] : kept) {
        for (std::size_t k = 0; j + k < keptB && i + k < keptA; ++k)
            sources[head + j + k] = head + i + k;
        if (keptB < b.size())
            sources[head + keptB] = head + keptA;
        i = keptA + 1;
        j = keptB + 1;
    }
    return sources;
}

// Control characters other than tab, and DEL, have pictures: U+2400 on.
bool isPictured(unsigned char c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

std::vector<std::string_view> officeLines(std::string_view text)
{
    if (text.starts_with(TextCodec::Utf8ByteOrderMark))
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    splitLines(text, [&](std::size_t start, std::size_t length, std::size_t) { lines.push_back(text.substr(start, length)); });
    return lines;
}

}  // namespace

PlainTextFile::PlainTextFile(TextFileLines file)
    : file_(std::move(file))
{
    for (auto& line : file_.lines()) {
        // U+2400 to U+2421 in UTF-8: E2 90 80 to E2 90 A1.
        for (std::size_t at = line.text.find("\xE2\x90"); at != std::string::npos && pictures_;
             at = line.text.find("\xE2\x90", at + 1))
            pictures_ = at + 2 >= line.text.size() || static_cast<unsigned char>(line.text[at + 2]) > 0xA1;
    }
}

std::optional<PlainTextFile> PlainTextFile::read(std::string bytes)
{
    auto lines = TextFileLines::read(std::move(bytes));
    if (!lines)
        return std::nullopt;
    return PlainTextFile(std::move(*lines));
}

std::optional<PlainTextFile> PlainTextFile::reread(std::string bytes) const
{
    auto lines = TextFileLines::read(std::move(bytes), file_.detection());
    if (!lines)
        return std::nullopt;
    return PlainTextFile(std::move(*lines));
}

std::string PlainTextFile::pictured(const std::string& text) const
{
    if (!pictures_)
        return text;
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (!isPictured(byte)) {
            out += c;
            continue;
        }
        std::uint32_t picture = byte == 0x7F ? 0x2421 : 0x2400 + byte;
        out += static_cast<char>(0xE0 | (picture >> 12));
        out += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (picture & 0x3F));
    }
    return out;
}

std::string PlainTextFile::unpictured(std::string_view text) const
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (pictures_ && text.substr(i, 2) == "\xE2\x90" && i + 2 < text.size()) {
            auto last = static_cast<unsigned char>(text[i + 2]);
            if (last >= 0x80 && last <= 0x9F && isPictured(last - 0x80)) {
                out += static_cast<char>(last - 0x80);
                i += 2;
                continue;
            }
            if (last == 0xA1) {
                out += '\x7F';
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string PlainTextFile::officeText() const
{
    std::string text = TextCodec::Utf8ByteOrderMark;
    for (auto& line : file_.lines()) {
        text += pictured(line.text);
        if (!line.end.empty())
            text += '\n';
    }
    return text;
}

void PlainTextFile::setOfficeBaseline(const std::string& exported)
{
    baseline_.clear();
    baselineSource_.clear();
    for (auto line : officeLines(exported))
        baseline_.emplace_back(line);
    baselineSource_.assign(baseline_.size(), NoLine);
    // Each line read is one of the office's lines, or several that together
    // are it (a long line the office split). Past a line that matches
    // neither way the office changed something else; the lines from there
    // on count as edited.
    std::size_t next = 0;
    auto& lines = file_.lines();
    for (std::size_t line = 0; line < lines.size() && next < baseline_.size(); ++line) {
        auto text = pictured(lines[line].text);
        std::size_t taken = 0, end = next;
        while (end < baseline_.size() && taken < text.size() && !baseline_[end].empty()
            && text.compare(taken, baseline_[end].size(), baseline_[end]) == 0) {
            taken += baseline_[end].size();
            ++end;
        }
        if (taken != text.size() || (text.empty() && !baseline_[next].empty()))
            break;
        end = std::max(end, next + 1);
        for (std::size_t k = next; k < end; ++k)
            baselineSource_[k] = line;
        next = end;
    }
}

std::optional<std::string> PlainTextFile::fromOfficeText(const std::string& exported) const
{
    return write(exported, file_.codec(), true);
}

std::string PlainTextFile::fromOfficeTextInUtf8(const std::string& exported) const
{
    return *write(exported, TextCodec("UTF-8"), false);
}

std::optional<std::string> PlainTextFile::write(const std::string& exported, const TextCodec& codec, bool keepBytes) const
{
    auto& lines = file_.lines();
    // The office's lines for the file as read: from the baseline, or one for
    // each line read.
    std::vector<std::string> ownBaseline;
    std::vector<std::size_t> ownSource;
    if (baseline_.empty() && baselineSource_.empty()) {
        for (std::size_t line = 0; line < lines.size(); ++line) {
            ownBaseline.push_back(pictured(lines[line].text));
            ownSource.push_back(line);
        }
    }
    auto& baseline = baseline_.empty() && baselineSource_.empty() ? ownBaseline : baseline_;
    auto& source = baseline_.empty() && baselineSource_.empty() ? ownSource : baselineSource_;
    std::vector<std::string_view> before(baseline.begin(), baseline.end());
    auto now = officeLines(exported);
    auto sources = endSources(before, now);

    std::string out = keepBytes ? std::string(file_.byteOrderMark()) : hasByteOrderMark() ? codec.byteOrderMark() : "";
    std::string lastEnd;  // UTF-8: the end of the line written last
    bool ended = true;    // whether that line was written with its end
    auto append = [&](std::string_view utf8) {
        auto bytes = codec.encode(utf8);
        if (bytes)
            out += *bytes;
        return bytes.has_value();
    };
    for (std::size_t at = 0; at < now.size();) {
        if (!ended && !append(lineEnd()))
            return std::nullopt;
        std::size_t k = sources[at];
        std::size_t line = k == NoLine ? NoLine : source[k];
        // A line read comes back whole: every office line made of it, unchanged.
        std::size_t count = 0;
        if (line != NoLine && (k == 0 || source[k - 1] != line)) {
            while (k + count < before.size() && source[k + count] == line && at + count < now.size()
                && sources[at + count] == k + count && before[k + count] == now[at + count])
                ++count;
            if (k + count < before.size() && source[k + count] == line)
                count = 0;
        }
        if (count > 0) {
            auto& read = lines[line];
            at += count;
            // The last line ends in one only if the file's last line did.
            std::string_view end = at == now.size() && !endsWithLineEnd() ? std::string_view() : std::string_view(read.end);
            if (keepBytes) {
                auto bytes = file_.bytesOf(read);
                out += end.empty() ? bytes.substr(0, bytes.size() - codec.encode(read.end)->size()) : bytes;
            } else if (!append(read.text + std::string(end))) {
                return std::nullopt;
            }
            lastEnd = end;
            ended = !end.empty();
            continue;
        }
        // An edited line: the office's text, with the end of the line it
        // replaces.
        std::string end = line == NoLine ? std::string() : lines[line].end;
        if (end.empty())
            end = lineEnd();
        // A lone "\r" followed by an empty line ended by "\n" would read
        // back as one line end, and the empty line would be gone.
        if (end == "\n" && now[at].empty() && lastEnd == "\r")
            end = "\r\n";
        // The rest of a long line the office split, edited in some part,
        // joins it again.
        std::string text(now[at]);
        for (; line != NoLine && at + 1 < now.size() && sources[at + 1] == k + 1 && k + 1 < before.size()
             && source[k + 1] == line;
             ++k)
            text += now[++at];
        // The office ends every paragraph, the last one too.
        if (at + 1 == now.size() && !endsWithLineEnd())
            end.clear();
        if (!append(unpictured(text) + end))
            return std::nullopt;
        lastEnd = end;
        ended = true;
        ++at;
    }
    return out;
}

}  // namespace vexo
