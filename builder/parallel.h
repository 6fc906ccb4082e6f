// Work spread over threads, its results taken in order: mksetup compresses
// entries at once and still writes them, and reports them, one after the
// other as a serial build would.
#ifndef PINEMARSH_BUILDER_PARALLEL_H
#define PINEMARSH_BUILDER_PARALLEL_H

#include <stddef.h>

#include <functional>

// The threads a build uses when not told: one per processor, at least one.
unsigned DefaultJobs();

// Runs work(i) for every i below count on up to jobs threads (each takes the
// next index not yet taken), and take(i) on the calling thread in index
// order, each as soon as work(i) is done. With jobs 1 (or count 1) nothing
// runs on another thread. An exception thrown by work(i) or take(i) stops
// the taking of further indexes and is thrown again from here in index
// order: the first failure a serial run would meet is the one reported.
void RunInOrder(size_t count, unsigned jobs, const std::function<void(size_t)>& work,
                const std::function<void(size_t)>& take);

#endif
