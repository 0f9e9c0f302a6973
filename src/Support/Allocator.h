#pragma once

namespace Velmora::Support {

// Call once at the start of main, before any thread starts.
//
// A measured keyword reads a search reply of half a megabyte or more, which passes through several
// buffers of that size. By default glibc gives blocks that large back to the kernel the moment they
// are freed, and trims the heap as soon as its top is free, so every reply paid again for fresh
// zeroed pages: about a third of a measurement's processor time. With these settings such blocks
// stay in the heap for the next reply; the cost is at most the trim limit of unused memory per arena.
void keepLargeBuffersInHeap();

} // namespace Velmora::Support
