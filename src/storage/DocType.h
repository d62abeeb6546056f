#pragma once

#include "vexo/DocType.h"

namespace orvanta {

// Document types are the engine's numbering; the application adds one value of
// its own, which the Google Drive storage place gives a file whose type it does
// not know.
using DocType = vexo::DocType;
using enum vexo::DocType;
constexpr DocType DocTypeUnknown = static_cast<DocType>(13);

// The file browser lists files of these types only.
constexpr int MaxListedDocType = 11;

}  // namespace orvanta
