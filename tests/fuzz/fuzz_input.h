// Reading a fuzzer's input as a stream of fields: every read succeeds, and
// reads past the end give zeros, so any input (including an empty one) makes a
// complete case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* pData, std::size_t nSize) : m_data(pData), m_size(nSize) {}

    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    template <typename T> T Value() {
        T value;
        Fill(&value, sizeof(T));
        return value;
    }

    // Copies the next bytes into pOut; what the input lacks is zero-filled.
    void Fill(void* pOut, std::size_t nCount) {
        auto* out = static_cast<std::uint8_t*>(pOut);
        const std::size_t nTaken = nCount < Remaining() ? nCount : Remaining();
        if (nTaken != 0) {
            std::memcpy(out, m_data + m_pos, nTaken);
        }
        std::memset(out + nTaken, 0, nCount - nTaken);
        m_pos += nTaken;
    }

    std::size_t Remaining() const { return m_size - m_pos; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};
