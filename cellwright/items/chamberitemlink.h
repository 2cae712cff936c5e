// The item manager's side of what the chamber needs of its items.
#pragma once

class IChamberItems;

// Answers from the global item manager; installed for the chamber while the
// item manager exists.
IChamberItems& ItemManagerChamberItems();
