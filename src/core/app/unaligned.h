#pragma once

#include <cstring>

// Values read from and written to byte buffers at any alignment (record
// blocks, file data, database messages), in the machine's byte order.

template <typename T> T loadUnaligned(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void storeUnaligned(char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}
