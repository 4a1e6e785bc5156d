#include "engine/io/secure_random.h"

#include "engine/io/hex.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace engine {

std::string secure_random_bytes(std::size_t count) {
    std::string out(count, '\0');
    if (count == 0) return out;
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), int(count)) == 1) return out;
    // OpenSSL only fails when it cannot seed; ask the kernel directly before giving up.
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(out.data() + filled, count - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        // Handing out predictable bytes where secrets are expected is worse than stopping.
        if (got <= 0) std::abort();
        filled += std::size_t(got);
    }
    return out;
}

std::string secure_random_hex(std::size_t digits) {
    std::string hex = hex_encode(secure_random_bytes((digits + 1) / 2));
    hex.resize(digits);
    return hex;
}

std::uint32_t secure_random_u32() {
    const std::string bytes = secure_random_bytes(4);
    std::uint32_t value = 0;
    for (char c : bytes) value = value << 8 | static_cast<unsigned char>(c);
    return value;
}

}  // namespace engine
