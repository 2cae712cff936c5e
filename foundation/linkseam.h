// CW_LINK_SEAM marks the declaration of a body that a part of the editor (or
// of a library under it) not yet in the plug-in will provide. The reference is weak: the plug-in loads
// with it unresolved (nothing in it can reach the call yet), and test
// programs link a double from tests/support/doubles in its place.
//
// The change that builds the body drops the mark from the declaration and
// deletes the double. Once the plug-in is linked with every body
// (CW_DLL_NO_UNDEFINED), the mark is empty, so a forgotten seam fails the link
// instead of resolving to null.
#pragma once

#if defined(CW_NO_LINK_SEAMS)
#define CW_LINK_SEAM
#else
#define CW_LINK_SEAM __attribute__((weak))
#endif
