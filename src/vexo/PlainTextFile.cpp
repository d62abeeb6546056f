#include "vexo/PlainTextFile.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>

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

}  // namespace

std::optional<PlainTextFile> PlainTextFile::read(const std::string& bytes)
{
    auto decoded = TextCodec::decode(bytes);
    if (!decoded)
        return std::nullopt;
    PlainTextFile file;
    file.encoding_ = decoded->encoding;
    file.byteOrderMark_ = decoded->byteOrderMark;
    file.text_ = std::move(decoded->utf8);
    splitLines(file.text_, [&](std::size_t start, std::size_t length, std::size_t endLength) {
        file.lines_.push_back({ start, length, endLength });
    });
    file.finalLineEnd_ = !file.lines_.empty() && file.lines_.back().endLength > 0;
    // The most used end; of ends used equally, the one met first.
    const std::array<std::string_view, 3> kinds { "\r\n", "\n", "\r" };
    std::array<std::size_t, 3> counts {};
    std::array<std::size_t, 3> first { NoLine, NoLine, NoLine };
    for (std::size_t line = 0; line < file.lines_.size(); ++line) {
        auto end = file.lineEndOf(file.lines_[line]);
        for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
            if (end == kinds[kind]) {
                ++counts[kind];
                first[kind] = std::min(first[kind], line);
            }
        }
    }
    std::size_t best = 1;
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
        if (counts[kind] > counts[best] || (counts[kind] == counts[best] && first[kind] < first[best]))
            best = kind;
    }
    file.lineEnd_ = std::string(kinds[best]);
    return file;
}

std::string PlainTextFile::officeText() const
{
    std::string text = TextCodec::Utf8ByteOrderMark;
    text.reserve(text.size() + text_.size());
    for (auto& line : lines_) {
        text += lineText(line);
        if (line.endLength > 0)
            text += '\n';
    }
    return text;
}

std::string PlainTextFile::fromOfficeText(const std::string& exported) const
{
    std::string_view text = exported;
    if (text.starts_with(TextCodec::Utf8ByteOrderMark))
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    splitLines(text, [&](std::size_t start, std::size_t length, std::size_t) { lines.push_back(text.substr(start, length)); });
    std::vector<std::string_view> linesAsRead;
    linesAsRead.reserve(lines_.size());
    for (auto& line : lines_)
        linesAsRead.push_back(lineText(line));
    auto sources = endSources(linesAsRead, lines);
    std::string out;
    out.reserve(text.size() + lines.size());
    for (std::size_t line = 0; line < lines.size(); ++line) {
        out += lines[line];
        // The office ends every paragraph, the last one too.
        if (line + 1 == lines.size() && !finalLineEnd_)
            break;
        std::string_view end = sources[line] == NoLine ? std::string_view() : lineEndOf(lines_[sources[line]]);
        if (end.empty())
            end = lineEnd_;
        // A lone "\r" followed by an empty line ended by "\n" would read
        // back as one line end, and the empty line would be gone.
        if (end == "\n" && lines[line].empty() && out.ends_with('\r'))
            end = "\r\n";
        out += end;
    }
    return TextCodec::encode(out, encoding_, byteOrderMark_);
}

}  // namespace vexo
