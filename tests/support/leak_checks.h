// The balance every plug-in call must leave: what the counting wrappers saw
// before the call against what they see after it.  Windows only.
#ifndef PT_TEST_LEAK_CHECKS_H
#define PT_TEST_LEAK_CHECKS_H

#include <gtest/gtest.h>

#include "gdicheck.h"
#include "memcheck.h"

// No block, lock, memory or screen context, bitmap or foreign palette left
// behind, and no bad handle or locked block freed, since `memBefore` and
// `gdiBefore` were read.
inline void ExpectNothingLeftBehind(const MemCheck& memBefore, const GdiCheck& gdiBefore) {
  const MemCheck memAfter = MemCheckRead();
  const GdiCheck gdiAfter = GdiCheckRead();
  EXPECT_EQ(memAfter.liveBlocks, memBefore.liveBlocks) << "blocks allocated = freed + taken";
  EXPECT_EQ(memAfter.liveLocks, memBefore.liveLocks);
  EXPECT_EQ(memAfter.badHandles, memBefore.badHandles);
  EXPECT_EQ(memAfter.lockedFrees, memBefore.lockedFrees);
  EXPECT_EQ(gdiAfter.memoryDCs, gdiBefore.memoryDCs);
  EXPECT_EQ(gdiAfter.screenDCs, gdiBefore.screenDCs);
  EXPECT_EQ(gdiAfter.bitmaps, gdiBefore.bitmaps);
  EXPECT_EQ(gdiAfter.palettesNotRestored, gdiBefore.palettesNotRestored);
}

#endif
