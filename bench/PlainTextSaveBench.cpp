// Putting the office's text of a 100,000-line file with mixed line ends back
// into the file's own form: after one edited line, after one inserted line,
// and after every line changed place, where matching the lines gives up early
// and pairs them by position. None of them should cost much more than reading
// the file.

#include "vexo/PlainTextFile.h"

#include <benchmark/benchmark.h>

#include <string>

using vexo::PlainTextFile;

namespace {

constexpr int LineCount = 100000;

std::string line(int number)
{
    return "Line " + std::to_string(number) + " of a long file, with some words in it";
}

std::string fileBytes()
{
    std::string bytes;
    for (int i = 0; i < LineCount; ++i)
        bytes += line(i) + (i % 7 == 0 ? "\n" : "\r\n");
    return bytes;
}

enum Edit { EditedLine, InsertedLine, Reversed };

std::string exported(Edit edit)
{
    std::string text = "\xEF\xBB\xBF";
    for (int i = 0; i < LineCount; ++i) {
        int number = edit == Reversed ? LineCount - 1 - i : i;
        text += line(number);
        if (i == LineCount / 2 && edit == EditedLine)
            text += " edited";
        text += '\n';
        if (i == LineCount / 2 && edit == InsertedLine)
            text += "A new line\n";
    }
    return text;
}

void BM_Read(benchmark::State& state)
{
    auto bytes = fileBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainTextFile::read(bytes));
}

void BM_FromOfficeText(benchmark::State& state)
{
    auto file = PlainTextFile::read(fileBytes());
    auto text = exported(static_cast<Edit>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(file->fromOfficeText(text));
}

}  // namespace

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromOfficeText)->ArgName("edit")->Arg(EditedLine)->Arg(InsertedLine)->Arg(Reversed)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
