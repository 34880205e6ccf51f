#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "document/document_contents.h"

namespace qm::exchange {

// The JSON exchange form of a document (UTF-8), one record a line:
//   {"topics":[{"id":1,"category":"…","language":"…"}],
//    "articles":[{"id":1,"category":"…","source":"…","url":"…",
//                 "title":"…","body":"…","text":"…"}]}
// `id` is the record's ID field, by which a user names it.
// Stored Windows-1252 bytes are decoded to Unicode with the five undefined
// bytes kept as the C1 controls of the same value, so that a document goes
// out and comes back in without losing a byte.

// A JSON text that cannot become a document: malformed JSON (the message
// gives line and column), a member the format does not have, a value of
// the wrong type, or a string the tables cannot hold (a character outside
// Windows-1252, a zero character in a field, more characters than the field
// takes). The message names every refused record (by its position in its
// array, from 1, and where it starts in the text) and the member.
class ExchangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `text` is the body rendered as plain text, for readers that do not
// understand RTF; `body` is "" when the article has none.
std::string ExportJson(const document::DocumentContents& contents);

// One article as its record of the exchange form, indented for reading.
std::string ExportArticleJson(const document::ArticleValues& article);

// `id` is ignored (the engine numbers records). A `body` is kept byte for
// byte; an article with `text` and no `body` gets that text written as RTF,
// a paragraph per line. A UTF-8 byte-order mark is skipped. Either the
// whole text is accepted or ExchangeError is thrown.
document::DocumentContents ImportJson(std::string_view json);

}  // namespace qm::exchange
