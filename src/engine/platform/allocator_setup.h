// How the C library's allocator is set up for a program that keeps a frame rate.
#pragma once

namespace engine {

// Turns off the allocator's deferred merging of small freed blocks (the C library's "fast
// bins"). With it on, freeing a course of a few thousand nodes parks tens of thousands of small
// blocks, and the next large allocation or free merges them all at once: one frame of 20-30 ms
// in the middle of a level's preparation. Without it each free merges its own block, so the
// cost stays with the frame that frees. Call once at start, before other threads run.
void set_up_allocator_for_frames();

}  // namespace engine
