// Shared pieces of the fuzz targets: a quiet console that cannot grow
// without bound over millions of inputs, and checks that stop the run on a
// broken promise beyond "no crash".
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "foundation/utlbuffer.h"
#include "standin/keel/testcontrol.h"

#define FUZZ_CHECK(condition)                                                                         \
    do                                                                                                \
    {                                                                                                 \
        if (!(condition))                                                                             \
        {                                                                                             \
            fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);       \
            abort();                                                                                  \
        }                                                                                             \
    } while (0)

namespace fuzz {

// Inputs beyond these sizes are not worth the time of one run.
constexpr size_t kMaxInputBytes = 1 << 20;
constexpr size_t kMaxLineBytes = 4096;

// Start of every input: messages are kept from the console and the log of
// the previous input is dropped. False for an input too large to try.
inline bool BeginInput(size_t size, size_t maxBytes = kMaxInputBytes)
{
    static const bool quiet = (keeltest::SetLogEcho(false), true);
    (void)quiet;
    keeltest::ClearLog();
    return size <= maxBytes;
}

typedef std::unique_ptr<CUtlBuffer> InputBuffer;

// A read-only buffer over the fuzzer's bytes (which outlive it).
inline CUtlBuffer* NewInputBuffer(const uint8_t* data, size_t size, bool text)
{
    const int flags = CUtlBuffer::READ_ONLY_BUFFER | (text ? CUtlBuffer::TEXT_BUFFER : 0);
    return new CUtlBuffer(const_cast<uint8_t*>(data), int(size), flags);
}

inline std::string BufferBytes(const CUtlBuffer& buffer)
{
    const char* base = static_cast<const char*>(buffer.Base());
    return base ? std::string(base, size_t(buffer.TellPut())) : std::string();
}

}  // namespace fuzz
