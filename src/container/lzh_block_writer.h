#pragma once

#include "container/bit_writer.h"
#include "container/lzh_symbol_buffer.h"

namespace qm::container::lzh {

// Writes one block: its symbol count, its three code tables and its symbols.
void WriteBlock(TBitWriter& writer, const TSymbolBuffer& block);

}  // namespace qm::container::lzh
