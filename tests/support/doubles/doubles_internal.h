// What the doubles' files share among themselves: each resets its own
// stand-in state when the editor world is cleared.
#pragma once

namespace editorworld_detail {

void ClearItems();
void ResetMainWindow();
void ResetUIManager();
// Registers the far-end double under the far end's class name.
void RegisterHazardExtentDouble();

}  // namespace editorworld_detail
