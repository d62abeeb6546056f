/*
 * Marks a saved OOXML package as a template, macro-enabled file or slide show by rewriting its
 * main part's content type in place with libzip. markKind finds the extension in kinds(), reads
 * [Content_Types].xml, replaces the family's ordinary type with the kind's type and swaps the
 * entry, and closing the archive writes it. holdsRtf separately checks a file's first five bytes.
 */
#include "vexo/LokSaveFormat.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <utility>

namespace vexo {

namespace {

// The content type the office writes for each family's main part, and the one
// each kind needs instead (ECMA-376 Part 1, and Microsoft's [MS-OFFMACRO2]
// for the macro-enabled kinds).
const std::map<std::string, std::pair<std::string, std::string>>& kinds()
{
    static const std::string word = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
    static const std::string excel = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
    static const std::string powerPoint = "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";
    // Lookup is exact, so an extension missing here, including "docx" or an uppercase "DOTX",
    // needs no change.
    static const std::map<std::string, std::pair<std::string, std::string>> table {
        { "dotx", { word, "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml" } },
        { "docm", { word, "application/vnd.ms-word.document.macroEnabled.main+xml" } },
        { "dotm", { word, "application/vnd.ms-word.template.macroEnabledTemplate.main+xml" } },
        { "xltx", { excel, "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml" } },
        { "xlsm", { excel, "application/vnd.ms-excel.sheet.macroEnabled.main+xml" } },
        { "xltm", { excel, "application/vnd.ms-excel.template.macroEnabled.main+xml" } },
        { "potx", { powerPoint, "application/vnd.openxmlformats-officedocument.presentationml.template.main+xml" } },
        { "ppsx", { powerPoint, "application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml" } },
        { "ppsm", { powerPoint, "application/vnd.ms-powerpoint.slideshow.macroEnabled.main+xml" } },
    };
    return table;
}

// Discarding writes nothing, so every early return leaves the file on disk as it was.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

bool LokSaveFormat::markKind(const std::string& path, const std::string& extension)
{
    auto kind = kinds().find(extension);
    if (kind == kinds().end())
        return true;
    auto& [written, wanted] = kind->second;
    int error = 0;
    // Without the create flag a missing file fails to open instead of making a new archive.
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(path.c_str(), 0, &error));
    if (!archive)
        return false;
    const char* name = "[Content_Types].xml";
    zip_stat_t stat;
    zip_int64_t index = zip_name_locate(archive.get(), name, 0);
    if (index < 0 || zip_stat_index(archive.get(), index, 0, &stat) != 0)
        return false;
    std::string types(stat.size, '\0');
    zip_file_t* entry = zip_fopen_index(archive.get(), index, 0);
    if (!entry)
        return false;
    // A short read counts as failure.
    bool read = zip_fread(entry, types.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
    zip_fclose(entry);
    if (!read)
        return false;
    // The quotes match a whole attribute value, never part of a longer type.
    auto at = types.find("\"" + written + "\"");
    if (at == std::string::npos)
        return types.find("\"" + wanted + "\"") != std::string::npos;
    // at + 1 skips the opening quote.
    types.replace(at + 1, written.size(), wanted);
    // The buffer is the archive's until it is closed.
    auto* copy = static_cast<char*>(std::malloc(types.size()));
    std::memcpy(copy, types.data(), types.size());
    // With the last argument 1 libzip frees the buffer with free(), so it needs its own malloc'd
    // copy.
    zip_source_t* source = zip_source_buffer(archive.get(), copy, types.size(), 1);
    if (!source)
        return false;
    // A source the archive did not take is still the caller's to free.
    if (zip_file_replace(archive.get(), index, source, 0) != 0) {
        zip_source_free(source);
        return false;
    }
    // zip_close frees the archive only when it succeeds; after a failure the handle is still valid
    // and is discarded, so the file keeps its old content.
    zip_t* changed = archive.release();
    if (zip_close(changed) == 0)
        return true;
    zip_discard(changed);
    return false;
}

bool LokSaveFormat::holdsRtf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char start[5] = {};
    in.read(start, sizeof start);
    // A file shorter than five bytes fails the stream check.
    return in && std::string(start, sizeof start) == "{\\rtf";
}

}  // namespace vexo
