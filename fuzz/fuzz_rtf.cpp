#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "richtext/html.h"
#include "richtext/markdown.h"
#include "richtext/plain_text.h"
#include "richtext/reader.h"
#include "richtext/utf8.h"
#include "richtext/writer.h"

namespace {

using namespace qm::richtext;

// Valid UTF-8 without control characters other than tab and line break.
bool IsCleanText(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const auto code_point = NextUtf8(text, pos);
        if (!code_point || (*code_point < 0x20 && *code_point != U'\t' && *code_point != U'\n')) {
            return false;
        }
    }
    return true;
}

bool IsWellFormed(const Paragraph& paragraph) {
    for (std::size_t i = 0; i < paragraph.runs.size(); ++i) {
        const Run& run = paragraph.runs[i];
        if (run.text.empty() || (i > 0 && paragraph.runs[i - 1].format == run.format &&
                                 paragraph.runs[i - 1].link == run.link)) {
            return false;
        }
        if (!IsCleanText(run.text) ||
            (run.link && (run.link->empty() || !IsCleanText(*run.link)))) {
            return false;
        }
    }
    return true;
}

bool IsWellFormed(const std::vector<Block>& blocks, int depth);

bool IsWellFormed(const Table& table, int depth) {
    if (table.rows.empty() || depth > kMaxTableDepth) {
        return false;
    }
    for (const Row& row : table.rows) {
        if (row.cells.empty()) {
            return false;
        }
        for (const Cell& cell : row.cells) {
            if (cell.blocks.empty() || !std::holds_alternative<Paragraph>(cell.blocks.back()) ||
                !IsWellFormed(cell.blocks, depth)) {
                return false;
            }
        }
    }
    return true;
}

// What the reader promises about its output, and what lets a write and a
// second read reproduce it: clean text and link targets, no empty runs or
// targets, neighbouring runs that differ; tables no deeper than the limit,
// never empty and never side by side (nothing in RTF would part them), with
// every cell ending in a paragraph.
bool IsWellFormed(const std::vector<Block>& blocks, int depth) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (const auto* paragraph = std::get_if<Paragraph>(&blocks[i])) {
            if (!IsWellFormed(*paragraph)) {
                return false;
            }
        } else if ((i > 0 && std::holds_alternative<Table>(blocks[i - 1])) ||
                   !IsWellFormed(std::get<Table>(blocks[i]), depth + 1)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Any body reads into a well-formed document that survives writing and
// reading back, and that every renderer takes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const Document document = ReadRtf(body);
    if (!IsWellFormed(document.blocks, 0))
        __builtin_trap();
    if (ReadRtf(WriteRtf(document)) != document)
        __builtin_trap();
    RenderPlainText(document);
    RenderMarkdown(document);
    RenderHtml(document);
    return 0;
}
