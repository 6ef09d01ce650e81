// Wiping the buffers that held a password, so that no copy lingers in memory once PAM has its own.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

namespace quarlo {

// Overwrites every byte the object owns (its whole capacity) with zeros, then makes it empty. The
// buffer is kept, not freed, so nothing readable goes back to the allocator. A buffer that is
// shared with another object is wiped for both.
void Wipe(std::string& text);
void Wipe(QString& text);
void Wipe(QByteArray& bytes);
// Raw memory, also when the compiler sees no later read.
void WipeBytes(void* data, std::size_t size);

}  // namespace quarlo
