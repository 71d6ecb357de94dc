// Decoding of fuzz bytes into call arguments. Reading past the end yields
// zeros, so every input, however short, decodes to a complete call sequence
// and the same bytes always decode to the same calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    size_t remaining() const { return empty() ? 0 : m_size - m_pos; }

    uint8_t byte() { return empty() ? 0 : m_data[m_pos++]; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    uint32_t u32() { return u16() | (static_cast<uint32_t>(u16()) << 16); }
    bool flag() { return (byte() & 1) != 0; }

    // A value in [lo, hi] (inclusive; hi - lo < 65536).
    int range(int lo, int hi) {
        const uint32_t span = static_cast<uint32_t>(hi - lo) + 1;
        return lo + static_cast<int>((span <= 256 ? byte() : u16()) % span);
    }

    // One of the n values of a table.
    template <typename T, size_t N>
    T pick(const T (&table)[N]) {
        return table[byte() % N];
    }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A small deterministic generator for filling pictures from one seed, so a
// picture costs a few input bytes instead of three per pixel.
class FuzzRandom {
  public:
    explicit FuzzRandom(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>(z ^ (z >> 31));
    }

  private:
    uint64_t m_state;
};

// A broken property of the code under test: reported and turned into a crash,
// so that the fuzzer keeps the input (assert is compiled out in Release).
#define FUZZ_CHECK(condition, ...)                                                             \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s: ", __FILE__, __LINE__, #condition); \
            std::fprintf(stderr, __VA_ARGS__);                                                 \
            std::fprintf(stderr, "\n");                                                        \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)
