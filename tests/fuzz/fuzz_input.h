// Reading a fuzzer's input as a stream of fields: every read succeeds, and
// reads past the end give zeros, so any input (including an empty one) makes a
// complete case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    template <typename T> T Value() {
        T value;
        Fill(&value, sizeof(T));
        return value;
    }

    // Copies the next bytes into destination; what the input lacks is zero-filled.
    void Fill(void* destination, std::size_t count) {
        auto* out = static_cast<std::uint8_t*>(destination);
        const std::size_t taken = count < Remaining() ? count : Remaining();
        if (taken != 0) {
            std::memcpy(out, m_data + m_pos, taken);
        }
        std::memset(out + taken, 0, count - taken);
        m_pos += taken;
    }

    std::size_t Remaining() const { return m_size - m_pos; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};
