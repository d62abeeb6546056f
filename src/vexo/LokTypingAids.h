#pragma once

namespace vexo {

class LokEngineDocument;

// The office's corrections while typing in text documents (quotes, dashes,
// fractions, replaced words, capitals). In a plain text file what the user
// types is what is saved, so they are off there and on in every other text
// document; they are one switch for all the office's text documents, set as
// each opens. In a comma-separated file the office's AutoInput (completing
// a cell from the column's other cells) is off, in every other sheet on.
// Engine thread only.
class LokTypingAids {
public:
    // Once the document is open; ownForm: it is a comma-separated or plain
    // text file.
    static void apply(LokEngineDocument& document, bool ownForm);
};

}  // namespace vexo
