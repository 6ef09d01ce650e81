#include "Wipe.h"

#include <string.h>

namespace quarlo {
namespace {

// Qt's arrays: the whole allocation, from the free space before the elements to the end of the
// capacity; static data (a literal) owns no allocation and is left alone.
template <typename DataPointer>
void WipeAllocation(DataPointer& d) {
  if (!d.isMutable()) return;
  auto* start = d.data() - d.freeSpaceAtBegin();
  WipeBytes(start, static_cast<std::size_t>(d.constAllocatedCapacity()) * sizeof(*start));
}

}  // namespace

void WipeBytes(void* data, std::size_t size) {
  if (data != nullptr && size > 0) explicit_bzero(data, size);
}

void Wipe(std::string& text) {
  text.resize(text.capacity());  // zeros the spare capacity and makes it ours to overwrite
  WipeBytes(text.data(), text.size());
  text.clear();  // keeps the buffer
}

void Wipe(QString& text) {
  WipeAllocation(text.data_ptr());
  text.truncate(0);
}

void Wipe(QByteArray& bytes) {
  WipeAllocation(bytes.data_ptr());
  bytes.truncate(0);
}

}  // namespace quarlo
