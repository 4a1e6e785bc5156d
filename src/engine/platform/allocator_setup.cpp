#include "engine/platform/allocator_setup.h"

#include <cstdlib>  // defines __GLIBC__ on the C library that has the setting

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

void set_up_allocator_for_frames() {
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
#endif
}

}  // namespace engine
