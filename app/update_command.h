// The Help menu's "Check For Updates...": the manual update check with the application record's
// identity and addresses and the desktop's folders, messages and browser.
#pragma once

// Tells the user when the program is up to date or the update failed; never throws.
void RunManualUpdateCheck();
