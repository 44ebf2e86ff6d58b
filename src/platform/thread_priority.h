#pragma once
// Background work on a connection's own thread, such as a memory reading with its analyses and
// its compressed data file, must not take the CPU from the threads that store status records:
// readings wait seconds by design, a status record should be stored in milliseconds. Linux keeps
// a nice value per thread, so the reading's thread alone steps back.
namespace serwer {

// Raises the calling thread's nice value by a few steps (lower priority). It cannot be undone
// without privileges; meant for a thread that ends with its connection.
void LowerCurrentThreadPriority();

}  // namespace serwer
