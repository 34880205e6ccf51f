#pragma once

#include "container/lzh_compressor.h"
#include "container/memory_stream.h"

namespace qm::container {

// Compresses the input from its position to its end and appends the result
// at the output's position: the input length as 4 little-endian bytes, then
// the -lh5- bit stream. Leaves the input at its end.
void CompressStream(TMemoryStream& input, TMemoryStream& output,
                    TCompressionLevel level = TCompressionLevel::Default);

// Reads the 4-byte length at the input's position, decodes that many bytes
// from the rest of the input and appends them at the output's position.
// Invalid code tables raise ECorruptFile "Compressed file is corrupt"; a
// stream that ends early is read on as zero bits. Leaves the input at its end.
void ExpandStream(TMemoryStream& input, TMemoryStream& output);

}  // namespace qm::container
