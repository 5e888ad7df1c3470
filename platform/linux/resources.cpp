/*
 * Looks up a resource by type and numeric id in the compiled-in table and points bytes at its data
 * without copying it.
 */
#include "platform/resources.h"

#include "platform/linux/resource_table.h"

namespace platform {

bool FindResource(std::wstring_view type, int id, ResourceBytes& bytes) {
  for (std::size_t i = 0; i < kResourceTableSize; ++i) {
    const ResourceTableEntry& entry = kResourceTable[i];
    // Entries with a null type are skipped, and the first match in table order wins.
    if (entry.type == nullptr || entry.id != id || type != entry.type) continue;
    bytes.data = entry.begin;
    bytes.size = static_cast<std::size_t>(entry.end - entry.begin);
    return true;
  }
  return false;
}

}  // namespace platform
