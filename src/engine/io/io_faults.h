// Test seam for file faults: makes the n-th read, write, rename or fsync from now fail, or makes an
// atomic write stop right before its rename as if the process had died there. Production code
// never arms it; every file operation of this folder consults it, on any thread.
//
// It is process-wide because the operations it affects are free functions called from workers
// and services alike, with no handle to carry a per-owner seam. Tests disarm it in their set-up.
#pragma once

#include <atomic>

namespace engine {

class IoFaults final {
public:
    enum class Operation { Read, Write, Rename, Sync, CrashBeforeRename, Count };

    // The `nth` operation of this kind counted from now (1 = the next one) fails; 0 disarms.
    static void fail_nth(Operation operation, int nth);
    static void reset();

    // Called by the file layer before each operation: true when this one must fail.
    static bool should_fail(Operation operation);

    // True once a CrashBeforeRename fault fired (until reset): code that would go on to clean up
    // stops instead, leaving the disk as a dead process would.
    static bool crashed() { return _crashed.load(); }

private:
    static std::atomic<int> _countdown[int(Operation::Count)];
    static std::atomic<bool> _crashed;
};

}  // namespace engine
