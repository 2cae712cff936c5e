// The map-source file writer's buffer.
#include "cellwright/export/exportfilebuffer.h"

#include <gtest/gtest.h>
#include <string.h>

#include "tests/support/runtimefixture.h"

namespace {

class ExportFileBuffer : public RuntimeTest
{
};

TEST_F(ExportFileBuffer, AppendTextToWriterBufferAddsCharactersWithoutTerminators)
{
    {
        CExportFileBuffer writer;
        AppendTextToWriterBuffer(writer, CUtlText("world\n{\n"));
        AppendTextToWriterBuffer(writer, CUtlText(""));
        AppendTextToWriterBuffer(writer, CUtlText("}\n"));
        // The texts give 8, 0 and 2 characters, so 10; a terminator copied with each would make it
        // 13 and shift the bytes compared below. That comparison goes by length, as the buffer
        // ends without a terminator.
        ASSERT_EQ(writer.m_Buffer.TellPut(), 10);
        EXPECT_EQ(memcmp(writer.m_Buffer.Base(), "world\n{\n}\n", 10), 0);
        EXPECT_TRUE(writer.m_Buffer.IsValid());
    }
}

}  // namespace
